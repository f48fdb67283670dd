// Fill colours shared by the scene and the legend of the control bar.
export const CASTER_COLOR = "#a855f7";
export const CHOSEN_COLOR = "#38bdf8";
export const RESULT_COLOR = "#f59e0b";
export const HOVER_RESULT_COLOR = "#f59e0b80";
