// The Board view's model, made of its pieces, and the context that shares it with the
// views: the container and its size, the calibration, the frame the cells are drawn
// in, the user's selection and its result, the toggle trigger and the keyboard's focus cell.
import { createContext, useContext } from "solid-js";
import { createTriggerCapture } from "../trigger/triggerCapture";
import { createBoardFrame } from "./boardFrame";
import { createCalibration } from "./calibration";
import { createCellFocus } from "./cellFocus";
import { createContainer } from "./container";
import { createResult } from "./result";
import { createSelection } from "./selection";

export function createBoardModel() {
  const container = createContainer();
  const calibration = createCalibration(container.boardContainer, container.containerSize);
  const frame = createBoardFrame(calibration.calibration, calibration.calibrating, container.containerSize);
  const selection = createSelection(calibration.calibrating);
  const result = createResult(selection, calibration.calibration, frame.cellCentre, container.containerSize);
  const trigger = createTriggerCapture();
  const focus = createCellFocus(
    selection,
    { ...frame, ...container, ...calibration },
    trigger.capturingTrigger,
    {
      chosen: () => (selection.mode() === "aim" ? "cible visée" : "cellule cliquée"),
      result: result.resultCell,
    },
  );
  return { ...container, ...calibration, ...frame, ...selection, ...result, ...trigger, ...focus };
}

export type BoardModel = ReturnType<typeof createBoardModel>;

export const BoardContext = createContext<BoardModel>();

/** The model of the Board view that holds this one. */
export function useBoard(): BoardModel {
  const model = useContext(BoardContext);
  if (!model) throw new Error("useBoard: called outside a Board view");
  return model;
}
