// Runs inside the page (the host's web view or Chromium): calibrates the board to a
// given tile, then times each kind of update from the event to the painted frame.
// Defines window.velmoorBoardBench(options) -> Promise<results>.
//
// "Painted" is requestAnimationFrame followed by setTimeout(0): the rAF callback runs
// just before the frame that shows the change, the timeout just after it. Each update
// starts once the previous one's transition has ended. "script" is
// the synchronous part: the event's dispatch, with every handler and DOM update;
// "at" is when the update started (milliseconds since the epoch), so that a slow
// one can be placed in the program's run and beside other logs.
// "idle" times the same wait with no change at all: what the engine takes to schedule
// and run a frame that has nothing to paint, the floor under every update.
(() => {
  const painted = () => new Promise((ok) => requestAnimationFrame(() => setTimeout(ok, 0)));
  const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

  async function until(what, test, timeoutMs = 20000) {
    const deadline = performance.now() + timeoutMs;
    while (!test()) {
      if (performance.now() > deadline) throw new Error(`timed out waiting for ${what}`);
      await sleep(20);
    }
  }

  function buttonNamed(...labels) {
    return [...document.querySelectorAll("button")].find((b) => labels.includes(b.textContent.trim()));
  }

  function mouse(type, target, x, y, extra = {}) {
    const Ctor = type.startsWith("pointer") ? PointerEvent : MouseEvent;
    target.dispatchEvent(
      new Ctor(type, { bubbles: true, cancelable: true, composed: true, view: window, clientX: x, clientY: y, ...extra }),
    );
  }

  // Each update is timed alone: the previous one's 0.15 s fill transition has ended,
  // so its frames are not counted in this one's.
  const SETTLE_MS = 200;

  async function timed(action) {
    await sleep(SETTLE_MS);
    await painted();
    const t0 = performance.now();
    action();
    const t1 = performance.now();
    await painted();
    const t2 = performance.now();
    return { script: t1 - t0, paint: t2 - t0, at: performance.timeOrigin + t0 };
  }

  // A small deterministic generator, so both browsers see the same sequence of cells.
  function random(seed) {
    let s = seed >>> 0;
    return () => {
      s = (Math.imul(s ^ (s >>> 15), 0x2c1b3c6d) + 0x6d2b79f5) >>> 0;
      return s / 2 ** 32;
    };
  }

  async function calibrateOnce(o) {
    const start = buttonNamed("Calibrer la taille des cases", "Recalibrer la taille des cases");
    if (!start) throw new Error("no calibration button");
    start.click();
    // In the host the window becomes the monitor-sized overlay first.
    await until("the overlay to fill the screen", () =>
      document.querySelector("[data-calibration]") &&
      window.innerWidth === o.width && window.innerHeight === o.height);
    await painted();
    mouse("click", document.querySelector("[data-calibration]"), o.westX, o.westY);
    await painted();
    const rect = document.querySelector("[data-calibration]");
    const t = await timed(() => mouse("click", rect, o.westX + o.tile, o.westY));
    const cells = document.querySelectorAll("polygon[data-cell]").length;
    if (cells === 0) throw new Error("the calibration drew no cells");
    return { ...t, cells };
  }

  window.velmoorBoardBench = async (o) => {
    await until("the board", () => document.querySelector("polygon[data-cell]"));
    const result = { calibration: [], idle: [], hover: [], caster: [], chosen: [], mode: [], angle: [] };
    for (let i = 0; i < o.reps.calibration; i++) {
      const r = await calibrateOnce(o);
      result.calibration.push({ script: r.script, paint: r.paint, at: r.at });
      result.cells = r.cells;
    }

    // Cells well inside the screen, below the control bar.
    const polygons = document.querySelectorAll("polygon[data-cell]");
    const next = random(o.seed ?? 7);
    const pick = () => {
      for (;;) {
        const p = polygons[Math.floor(next() * polygons.length)];
        const b = p.getBoundingClientRect();
        const x = b.left + b.width / 2;
        const y = b.top + b.height / 2;
        if (x > 40 && x < o.width - 40 && y > 160 && y < o.height - 80) return { p, x, y };
      }
    };
    const hoverTo = (() => {
      let current;
      return (cell) => {
        if (current) mouse("pointerout", current.p, cell.x, cell.y, { relatedTarget: cell.p });
        mouse("pointerover", cell.p, cell.x, cell.y, { relatedTarget: current?.p ?? null });
        current = cell;
      };
    })();

    // A caster and a chosen cell first, so that a hover also draws the turned cell's outline.
    const caster = pick();
    mouse("contextmenu", caster.p, caster.x, caster.y, { button: 2 });
    const chosen = pick();
    mouse("click", chosen.p, chosen.x, chosen.y);
    await painted();

    for (let i = 0; i < o.reps.hover; i++) result.idle.push(await timed(() => {}));
    for (let i = 0; i < o.reps.hover; i++) {
      const cell = pick();
      result.hover.push(await timed(() => hoverTo(cell)));
    }
    if (!document.querySelector("[data-layer=hover]")) throw new Error("no hover outline was drawn");
    for (let i = 0; i < o.reps.change; i++) {
      const c = pick();
      result.caster.push(await timed(() => mouse("contextmenu", c.p, c.x, c.y, { button: 2 })));
      const d = pick();
      result.chosen.push(await timed(() => mouse("click", d.p, d.x, d.y)));
      const mode = buttonNamed(i % 2 === 0 ? "Prévisualiser" : "Viser");
      result.mode.push(await timed(() => mode.click()));
    }
    // The angle as typed into its field: each step a different angle.
    const field = document.querySelector('[data-bar=control] input[type="number"]');
    if (!field) throw new Error("no angle field");
    const angles = [180, 270, 45, 90];
    for (let i = 0; i < o.reps.change; i++) {
      const a = angles[i % angles.length];
      result.angle.push(
        await timed(() => {
          field.value = String(a);
          field.dispatchEvent(new InputEvent("input", { bubbles: true, composed: true, inputType: "insertText" }));
        }),
      );
    }
    if (!document.querySelector("[data-layer=result-line]") && !document.querySelector("[data-status]"))
      throw new Error("no result was drawn");
    return result;
  };
})();
