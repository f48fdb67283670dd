import { describe, expect, it } from "vitest";
import { rowColToCell } from "./grid";
import { HEALTH_BRACKETS, aimCell, aimRowCol, previewCell, previewRowCol, rotatePoint } from "./rotation";

const id = (row: number, col: number) => rowColToCell(row, col);

describe("rotation about the caster", () => {
  it("turns a point about a centre", () => {
    const p = rotatePoint({ x: 3, y: 1 }, { x: 1, y: 1 }, 90);
    expect(p.x).toBeCloseTo(1, 12);
    expect(p.y).toBeCloseTo(3, 12);
  });

  it("gives row 21 / row 19 for the middle caster at 90 degrees", () => {
    expect(previewCell(287, id(20, 8), 90)).toBe(id(21, 7));
    expect(aimCell(287, id(20, 8), 90)).toBe(id(19, 7));
  });

  it("gives none when the aim leaves the board, while the free grid keeps the cell", () => {
    expect(previewCell(0, 1, 90)).toBe(id(1, 0));
    expect(aimCell(0, 1, 90)).toBeUndefined();
    expect(aimRowCol({ row: 0, col: 0 }, { row: 0, col: 1 }, 90)).toEqual({ row: -1, col: 0 });
  });

  // Offsets (dRow, dCol) of the target from the caster at row 20, col 7.
  it.each([
    [0, [2, 3], [2, 3], [2, 3]],
    [90, [2, 3], [3, -2], [-3, 2]],
    [180, [2, 3], [-2, -3], [-2, -3]],
    [270, [2, 3], [-3, 2], [3, -2]],
    [360, [2, 3], [2, 3], [2, 3]],
    [-90, [2, 3], [-3, 2], [3, -2]],
  ])("at %i degrees turns offset %j to %j in preview and %j in aim", (angle, target, preview, aim) => {
    const caster = { row: 20, col: 7 };
    const t = { row: 20 + target[0], col: 7 + target[1] };
    expect(previewRowCol(caster, t, angle)).toEqual({ row: 20 + preview[0], col: 7 + preview[1] });
    expect(aimRowCol(caster, t, angle)).toEqual({ row: 20 + aim[0], col: 7 + aim[1] });
    expect(previewCell(287, id(t.row, t.col), angle)).toBe(id(20 + preview[0], 7 + preview[1]));
  });

  it.each([
    [[0, 1], [1, 1]],
    [[1, 0], [1, -1]],
    [[2, 3], [4, 1]],
    [[-1, 4], [2, 4]],
  ])("at 45 degrees preview turns offset %j into %j", (offset, expected) => {
    const caster = { row: 20, col: 7 };
    const t = { row: 20 + offset[0], col: 7 + offset[1] };
    expect(previewRowCol(caster, t, 45)).toEqual({ row: 20 + expected[0], col: 7 + expected[1] });
  });

  it("leaves the caster on itself at any angle", () => {
    for (const angle of [0, 45, 90, 137.5, -720]) {
      expect(previewCell(287, 287, angle)).toBe(287);
      expect(aimCell(287, 287, angle)).toBe(287);
    }
  });

  it("names the caster first when an identifier is invalid", () => {
    expect(() => aimCell(600, 5, 90)).toThrow("cellToPoint: invalid cell id 600");
    expect(() => previewCell(600, 700, 90)).toThrow("cellToPoint: invalid cell id 600");
    expect(() => previewCell(5, -3, 90)).toThrow("cellToPoint: invalid cell id -3");
  });
});

describe("health brackets", () => {
  it("lists the five brackets from high to low health", () => {
    expect(HEALTH_BRACKETS.map((b) => [b.minPercent, b.maxPercent, b.angleDeg, b.label])).toEqual([
      [90, 100, 90, "100% - 90%"],
      [75, 89, 270, "89% - 75%"],
      [45, 74, 180, "74% - 45%"],
      [30, 44, 270, "44% - 30%"],
      [0, 29, 90, "29% - 0%"],
    ]);
  });
});
