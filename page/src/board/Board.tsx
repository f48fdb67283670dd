// The page's one view: the board scene under the control bar and the status bar.
import { onCleanup, onMount } from "solid-js";
import { registerTrigger, unregisterTrigger } from "../trigger/registration";
import { BoardScene } from "./BoardScene";
import { createBoardModel, type BoardModel } from "./boardModel";
import { ControlBar } from "./ControlBar";
import { StatusBar } from "./StatusBar";

export function Board(props: { onModel?: (model: BoardModel) => void }) {
  let boardContainer: HTMLDivElement | undefined;
  const m = createBoardModel(() => boardContainer);
  props.onModel?.(m);

  onMount(() => {
    if (!boardContainer) return;
    m.measureContainer();
    const observer = typeof ResizeObserver !== "undefined" ? new ResizeObserver(() => m.measureContainer()) : undefined;
    observer?.observe(boardContainer);
    registerTrigger(m.currentTrigger()).catch(() => {});
    const onResize = () => m.measureContainer();
    window.addEventListener("keydown", m.onCaptureKeyDown);
    window.addEventListener("mousedown", m.onCaptureMouseDown);
    window.addEventListener("resize", onResize);
    onCleanup(() => {
      observer?.disconnect();
      unregisterTrigger(m.currentTrigger()).catch(() => {});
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
      <div
        ref={boardContainer}
        data-board-container=""
        class="absolute inset-0 overflow-hidden"
        classList={{ "rounded border border-zinc-800 bg-zinc-950": !m.overlayLook() }}
      >
        <BoardScene model={m} />
      </div>
      <ControlBar model={m} />
      <StatusBar model={m} />
    </div>
  );
}
