import { createRenderEffect, createRoot, createSignal } from "solid-js";
import { describe, expect, it } from "vitest";
import { createKeyedSelector } from "./keyedSelector";

// Readers of keys 0..n-1, each counting its runs and keeping its last answer.
function readers(n: number, initial: number | undefined) {
  const [selected, select] = createSignal<number | undefined>(initial);
  const runs = Array<number>(n).fill(0);
  const answers = Array<boolean>(n).fill(false);
  const dispose = createRoot((dispose) => {
    const isSelected = createKeyedSelector(selected);
    for (let k = 0; k < n; k++)
      createRenderEffect(() => {
        answers[k] = isSelected(k);
        runs[k]++;
      });
    return dispose;
  });
  const ranSince = (before: number[]) => runs.flatMap((r, k) => (r !== before[k] ? [k] : []));
  return { select, runs, answers, dispose, ranSince };
}

describe("createKeyedSelector", () => {
  it("answers for the selected key and reruns only the readers of the old and the new key", () => {
    const r = readers(1000, 3);
    expect(r.answers.flatMap((a, k) => (a ? [k] : []))).toEqual([3]);
    const steps: [number | undefined, number[]][] = [
      [500, [3, 500]],
      [500, []], // the same key again: nothing reruns
      [undefined, [500]],
      [7, [7]],
      [1200, [7]], // a key nobody reads
    ];
    for (const [key, reran] of steps) {
      const before = [...r.runs];
      r.select(key);
      expect(r.ranSince(before), `select ${key}`).toEqual(reran);
      expect(r.answers.flatMap((a, k) => (a ? [k] : [])), `select ${key}`).toEqual(key !== undefined && key < 1000 ? [key] : []);
    }
    r.dispose();
  });

  it("gives fresh readers of a key the current answer after earlier readers went away", () => {
    const [selected, select] = createSignal<string | undefined>("a");
    createRoot((disposeAll) => {
      const isSelected = createKeyedSelector(selected);
      const first = createRoot((dispose) => {
        let seen = false;
        createRenderEffect(() => (seen = isSelected("b")));
        return { dispose, seen: () => seen };
      });
      expect(first.seen()).toBe(false);
      first.dispose();
      select("b");
      let seen: boolean | undefined;
      createRenderEffect(() => (seen = isSelected("b")));
      expect(seen).toBe(true);
      expect(isSelected("b")).toBe(true); // read outside any reader
      expect(isSelected("a")).toBe(false);
      disposeAll();
    });
  });
});
