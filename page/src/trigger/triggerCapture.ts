// The Board's toggle-trigger state: the trigger in effect and the capture of a new one.
import { createMemo, createSignal } from "solid-js";
import { createSerialQueue } from "../host/serialQueue";
import { switchTrigger } from "./registration";
import { acceleratorFromKeyEvent, domButtonToSideButton, loadTrigger, triggerLabel, type ToggleTrigger } from "./toggleTrigger";

export function createTriggerCapture() {
  const [currentTrigger, setCurrentTrigger] = createSignal<ToggleTrigger>(loadTrigger());
  const [capturingTrigger, setCapturingTrigger] = createSignal(false);
  const currentTriggerLabel = createMemo(() => triggerLabel(currentTrigger()));
  /**
   * Switches run one after another, each from the trigger its predecessor left in
   * effect, so that at most one trigger is ever registered.
   */
  const switches = createSerialQueue();

  function startTriggerCapture(): void {
    setCapturingTrigger(true);
  }

  function applyTrigger(next: ToggleTrigger): Promise<void> {
    setCapturingTrigger(false);
    return switches(async () => {
      const old = currentTrigger();
      try {
        await switchTrigger(old, next);
        setCurrentTrigger(next);
      } catch {
        // Nothing is shown; the old trigger stays the current one.
      }
    });
  }

  function onCaptureKeyDown(e: KeyboardEvent): void {
    if (!capturingTrigger()) return;
    e.preventDefault();
    if (e.key === "Escape") {
      setCapturingTrigger(false);
      return;
    }
    const accelerator = acceleratorFromKeyEvent(e);
    if (accelerator === undefined) return;
    void applyTrigger({ kind: "keyboard", accelerator });
  }

  function onCaptureMouseDown(e: MouseEvent): void {
    if (!capturingTrigger()) return;
    const button = domButtonToSideButton(e.button);
    if (button === undefined) return;
    e.preventDefault();
    void applyTrigger({ kind: "mouse", button });
  }

  return {
    currentTrigger,
    capturingTrigger,
    currentTriggerLabel,
    startTriggerCapture,
    applyTrigger,
    onCaptureKeyDown,
    onCaptureMouseDown,
  };
}
