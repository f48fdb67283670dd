// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import type { RowCol } from "../geometry/grid";
import type { BoardMode } from "../geometry/rotation";
import { debugLine, statusMessage } from "./StatusBar";

describe("the status message", () => {
  const CASTER: RowCol = { row: 20, col: 7 };
  interface Case {
    mode?: BoardMode;
    placing?: boolean;
    caster?: RowCol;
    offBoard?: boolean;
    offScreen?: boolean;
  }
  const input = (o: Case) => ({
    mode: () => o.mode ?? "aim",
    placingCaster: () => o.placing ?? false,
    caster: () => o.caster,
    resultOffBoard: () => o.offBoard ?? false,
    resultOffScreen: () => o.offScreen ?? false,
  });
  const PLACING = "Clique sur une cellule pour placer le lanceur.";
  const NO_CASTER = " Clic droit sur une cellule = lanceur · clic gauche = cible. ";
  const VIOLET = "text-violet-300";

  it.each<[string, Case, string, string]>([
    ["placing the caster comes first", { placing: true, offBoard: true }, PLACING, VIOLET],
    ["no caster, whatever the result", { offBoard: true }, NO_CASTER, VIOLET],
    [
      "off the board before off the screen",
      { caster: CASTER, offBoard: true, offScreen: true },
      "Cliquer en jeu sur : hors plateau",
      "text-red-400",
    ],
    [
      "off the screen, previewing",
      { mode: "preview", caster: CASTER, offScreen: true },
      "Le sort atterrira sur : hors de l'écran",
      "text-amber-400",
    ],
  ])("%s", (_case, o, text, cls) => {
    expect(statusMessage(input(o))).toEqual({ text, class: cls });
  });

  it("says nothing while the result is on the board and the screen", () => {
    expect(statusMessage(input({ caster: CASTER }))).toBeUndefined();
  });
});

describe("the debug line", () => {
  const cells = (n: number) => Array.from({ length: n }, (_, col) => ({ row: 0, col }));

  it("rounds the container and the tile, and counts the cells", () => {
    const line = debugLine({
      calibration: () => ({ originX: 0, originY: 0, tileWidth: 59.6, tileHeight: 29.4 }),
      containerSize: () => ({ width: 419.5, height: 560.2 }),
      visibleCells: () => cells(3),
    });
    expect(line).toBe(
      " Debug — zone de grille détectée : 420×560 · case calibrée : 60×29 · cellules générées : 3",
    );
  });

  it("is absent without a calibration", () => {
    const line = debugLine({
      calibration: () => undefined,
      containerSize: () => ({ width: 1, height: 1 }),
      visibleCells: () => cells(1),
    });
    expect(line).toBeUndefined();
  });
});
