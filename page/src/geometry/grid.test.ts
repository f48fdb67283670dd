import { describe, expect, it } from "vitest";
import {
  GRID_CONFIG,
  GRID_MISCONFIGURATION_MESSAGE,
  cellToPoint,
  cellToRowCol,
  checkGridConfig,
  isOnBoard,
  isValidCell,
  pointToCell,
  pointToRowCol,
  rowColToCell,
  rowColToPoint,
  rowWidth,
} from "./grid";

describe("grid conversions", () => {
  it.each([
    [0, 0, 0],
    [13, 0, 13],
    [14, 1, 0],
    [287, 20, 7],
    [559, 39, 13],
  ])("cell %i is row %i, col %i and back", (id, row, col) => {
    expect(cellToRowCol(id)).toEqual({ row, col });
    expect(rowColToCell(row, col)).toBe(id);
    expect(pointToCell(rowColToPoint(row, col))).toBe(id);
  });

  it("gives the isometric point (col − row, col + row)", () => {
    expect(rowColToPoint(20, 7)).toEqual({ x: -13, y: 27 });
    expect(rowColToPoint(39, 0)).toEqual({ x: -39, y: 39 });
    expect(rowColToPoint(0, 13)).toEqual({ x: 13, y: 13 });
    expect(cellToPoint(287)).toEqual({ x: -13, y: 27 });
  });

  it("does no range check when building identifiers", () => {
    expect(rowColToCell(0, 14)).toBe(14);
    expect(rowColToCell(-1, 3)).toBe(-11);
    expect(rowWidth(-5)).toBe(14);
    expect(rowWidth(1000)).toBe(14);
  });
});

describe("rounding to a cell", () => {
  // Row = round((y − x) / 2), col = round((y + x) / 2): halves go towards +∞ on the exact double.
  it.each([
    ["(0, 1)", { x: 0, y: 1 }, { row: 1, col: 1 }], // 0.5 → 1
    ["(1, 0): row −0.5 rounds to 0", { x: 1, y: 0 }, { row: 0, col: 1 }],
    ["(5, 0): row −2.5 rounds to −2", { x: 5, y: 0 }, { row: -2, col: 3 }],
    ["(−13, 27)", { x: -13, y: 27 }, { row: 20, col: 7 }],
    ["just below one half", { x: 0, y: 2 * 0.49999999999999994 }, { row: 0, col: 0 }],
    ["(0, 5): 2.5 rounds to 3", { x: 0, y: 5 }, { row: 3, col: 3 }],
    ["(−3, −2): −2.5 and −0.5", { x: -3, y: -2 }, { row: 1, col: -2 }],
  ])("%s", (_name, p, expected) => {
    const rc = pointToRowCol(p);
    expect(rc).toEqual(expected);
    expect(Object.is(rc.row, -0) || Object.is(rc.col, -0)).toBe(false);
  });

  it("gives none off the board", () => {
    expect(pointToCell({ x: -40, y: 40 })).toBeUndefined();
    expect(pointToCell({ x: 14, y: 14 })).toBeUndefined();
    expect(pointToCell({ x: 13, y: 13 })).toBe(13);
  });
});

describe("validity", () => {
  it.each([
    [0, true],
    [559, true],
    [560, false],
    [-1, false],
    [2.5, false],
    [NaN, false],
    [Infinity, false],
  ])("isValidCell(%s) is %s", (v, ok) => {
    expect(isValidCell(v)).toBe(ok);
  });

  it.each([
    [-1, 0, false],
    [40, 0, false],
    [0, 14, false],
    [0, -1, false],
    [39, 13, true],
  ])("isOnBoard(%i, %i) is %s", (row, col, ok) => {
    expect(isOnBoard(row, col)).toBe(ok);
  });

  it.each([560, -1, 2.5])("cellToPoint(%s) raises the range error naming the value", (v) => {
    expect(() => cellToPoint(v)).toThrow(RangeError);
    expect(() => cellToPoint(v)).toThrow(`cellToPoint: invalid cell id ${v}`);
  });
});

describe("configuration check", () => {
  it("accepts the board's configuration", () => {
    expect(() => checkGridConfig(GRID_CONFIG)).not.toThrow();
  });

  it.each([
    [{ ...GRID_CONFIG, width: 13 }],
    [{ ...GRID_CONFIG, height: 41 }],
  ])("rejects a configuration whose cells are not 560", (config) => {
    expect(() => checkGridConfig(config)).toThrow(GRID_MISCONFIGURATION_MESSAGE);
    expect(GRID_MISCONFIGURATION_MESSAGE).toBe(
      "grid misconfiguration: GRID_CONFIG.width * GRID_CONFIG.height must equal TOTAL_CELLS (560)",
    );
  });
});
