// Making a trigger active or inactive in the host, and switching between triggers.
import { invokeCommand, isHostPresent, loadEvent, loadGlobalShortcut } from "../host/shell";
import { toggleOverlayVisibility } from "../host/windowModes";
import { saveTrigger, type SideButton, type ToggleTrigger } from "./toggleTrigger";

export type Unsubscribe = () => void;

/** The one live subscription to `mouse-side-button`, held while a mouse trigger is registered. */
let sideButtonSubscription: Unsubscribe | undefined;

export function hasSideButtonSubscription(): boolean {
  return sideButtonSubscription !== undefined;
}

/** Tells the host which side button to watch; 0 (none) stops watching. */
export async function setHookButton(button: SideButton | undefined): Promise<void> {
  if (!isHostPresent()) return;
  await invokeCommand("set_mouse_hook_button", { button: button ?? 0 });
}

export async function listenSideButton(callback: (button: SideButton) => void): Promise<Unsubscribe> {
  if (!isHostPresent()) return () => {};
  const { listen } = await loadEvent();
  const unlisten = await listen("mouse-side-button", (e) => {
    if (e.payload === 1 || e.payload === 2) callback(e.payload);
  });
  return () => {
    void unlisten().catch(() => {}); // the page does not wait for the end of a subscription
  };
}

function startToggle(): void {
  void toggleOverlayVisibility().catch(() => {});
}

export async function registerTrigger(trigger: ToggleTrigger): Promise<void> {
  if (trigger.kind === "keyboard") {
    if (!isHostPresent()) return;
    const shortcuts = await loadGlobalShortcut();
    await shortcuts.register(trigger.accelerator, (report) => {
      if (report.state === "Pressed") startToggle();
    });
    return;
  }
  await setHookButton(trigger.button);
  const handle = await listenSideButton((button) => {
    if (button === trigger.button) startToggle();
  });
  sideButtonSubscription?.();
  sideButtonSubscription = handle;
}

export async function unregisterTrigger(trigger: ToggleTrigger): Promise<void> {
  if (trigger.kind === "keyboard") {
    if (!isHostPresent()) return;
    try {
      const shortcuts = await loadGlobalShortcut();
      await shortcuts.unregister(trigger.accelerator);
    } catch {
      // A refusal never blocks a switch away from this trigger.
    }
    return;
  }
  await setHookButton(undefined);
  sideButtonSubscription?.();
  sideButtonSubscription = undefined;
}

/** Old off, new on, new saved; the first failing step ends the switch. */
export async function switchTrigger(oldTrigger: ToggleTrigger, newTrigger: ToggleTrigger): Promise<void> {
  await unregisterTrigger(oldTrigger);
  await registerTrigger(newTrigger);
  saveTrigger(newTrigger);
}
