// "Is this the selected key?" for many keyed readers, at a cost per change that does
// not depend on how many keys are read.
import { createComputed, createSignal, getListener, onCleanup, type Accessor, type Setter } from "solid-js";

interface Flag {
  read: Accessor<boolean>;
  write: Setter<boolean>;
  readers: number;
}

/**
 * Like Solid's createSelector, but a change of `source` touches only the flags of the
 * previous and the new key. createSelector compares every subscribed key on each
 * change, which at tens of thousands of cells costs tens of milliseconds per click.
 */
export function createKeyedSelector<K>(source: Accessor<K | undefined>): (key: K) => boolean {
  const flags = new Map<K, Flag>();
  let current: K | undefined;
  createComputed(() => {
    const next = source();
    if (next === current) return;
    const previous = current;
    current = next;
    if (previous !== undefined) flags.get(previous)?.write(false);
    if (next !== undefined) flags.get(next)?.write(true);
  });
  return (key: K) => {
    if (!getListener()) return key === current;
    let flag = flags.get(key);
    if (!flag) {
      const [read, write] = createSignal(key === current);
      flag = { read, write, readers: 0 };
      flags.set(key, flag);
    }
    const mine = flag;
    mine.readers++;
    onCleanup(() => {
      if (--mine.readers === 0 && flags.get(key) === mine) flags.delete(key);
    });
    return mine.read();
  };
}
