// The global keyboard-shortcut service: one report per press and per release.
import { Channel, invoke } from "./core";

export interface ShortcutReport {
  shortcut: string;
  id: number;
  state: "Pressed" | "Released";
}

const channels = new Map<string, Channel<ShortcutReport>>();

/** Registers one accelerator; rejects with the service's refusal. */
export async function register(shortcut: string, handler: (report: ShortcutReport) => void): Promise<void> {
  const channel = new Channel<ShortcutReport>(handler);
  try {
    await invoke("global_shortcut.register", { shortcuts: [shortcut], handler: channel.id });
  } catch (err) {
    channel.close();
    throw err;
  }
  channels.get(shortcut)?.close();
  channels.set(shortcut, channel);
}

export async function unregister(shortcut: string): Promise<void> {
  const channel = channels.get(shortcut);
  channels.delete(shortcut);
  channel?.close();
  await invoke("global_shortcut.unregister", { shortcuts: [shortcut] });
}

export function isRegistered(shortcut: string): Promise<boolean> {
  return invoke<boolean>("global_shortcut.is_registered", { shortcut });
}
