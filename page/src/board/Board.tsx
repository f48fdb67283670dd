// The page's one view: the control bar, the board scene under it, and the status bar,
// in reading order; the bars lie above the board.
import { onCleanup, onMount } from "solid-js";
import { BoardContext, createBoardModel, useBoard } from "./boardModel";
import { BoardScene } from "./BoardScene";
import { ControlBar } from "./ControlBar";
import { StatusBar } from "./StatusBar";

export function Board() {
  const model = createBoardModel();
  return (
    <BoardContext.Provider value={model}>
      <BoardView />
    </BoardContext.Provider>
  );
}

/** The view over the model its context gives. */
export function BoardView() {
  const m = useBoard();

  onMount(() => {
    const boardContainer = m.boardContainer();
    if (!boardContainer) return;
    m.measureContainer();
    const observer = typeof ResizeObserver !== "undefined" ? new ResizeObserver(() => m.measureContainer()) : undefined;
    observer?.observe(boardContainer);
    void m.activateTrigger();
    const onResize = () => m.measureContainer();
    window.addEventListener("keydown", m.onPageInput, true);
    window.addEventListener("pointerdown", m.onPageInput, true);
    window.addEventListener("keydown", m.onCaptureKeyDown);
    window.addEventListener("mousedown", m.onCaptureMouseDown);
    window.addEventListener("resize", onResize);
    onCleanup(() => {
      observer?.disconnect();
      void m.deactivateTrigger().catch(() => {});
      window.removeEventListener("keydown", m.onPageInput, true);
      window.removeEventListener("pointerdown", m.onPageInput, true);
      window.removeEventListener("keydown", m.onCaptureKeyDown);
      window.removeEventListener("mousedown", m.onCaptureMouseDown);
      window.removeEventListener("resize", onResize);
    });
  });

  return (
    <div
      data-board-root=""
      class="relative h-full w-full overflow-hidden text-zinc-100"
      classList={{ "bg-zinc-900": !m.overlayLook() }}
    >
      <ControlBar />
      <main
        ref={m.setBoardContainer}
        data-board-container=""
        class="absolute inset-0 overflow-hidden"
        classList={{ "rounded border border-zinc-800 bg-zinc-950": !m.overlayLook() }}
      >
        <BoardScene />
      </main>
      <StatusBar />
    </div>
  );
}
