// Host events: subscriptions by name, delivered as {event, id, payload}.
import { invoke, registerCallback, unregisterCallback } from "./core";

export interface ShellEvent<T = unknown> {
  event: string;
  id: number;
  payload: T;
}

export type UnlistenFn = () => Promise<void>;

/** Subscribes to an event of any source; the answer ends the subscription. */
export async function listen<T = unknown>(event: string, handler: (e: ShellEvent<T>) => void): Promise<UnlistenFn> {
  const callbackId = registerCallback((raw) => handler(raw as ShellEvent<T>));
  let eventId: number;
  try {
    eventId = await invoke<number>("event.listen", { event, handler: callbackId });
  } catch (err) {
    unregisterCallback(callbackId);
    throw err;
  }
  let ended = false;
  return async () => {
    if (ended) return;
    ended = true;
    unregisterCallback(callbackId); // no delivery after the end, whatever the host answers
    await invoke("event.unlisten", { event, eventId });
  };
}

export async function emit(event: string, payload: unknown = null): Promise<void> {
  await invoke("event.emit", { event, payload });
}
