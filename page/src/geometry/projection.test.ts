import { describe, expect, it } from "vitest";
import {
  MAX_COVERING_CELLS,
  REFERENCE_CELL,
  calibrationFromTips,
  cellsCoveringArea,
  coveringBlock,
  coveringBlockFits,
  projectToScreen,
  standaloneLayoutPoint,
  standaloneViewBox,
} from "./projection";

describe("calibration from two tips", () => {
  it("takes the midpoint and the distance, whichever tip comes first", () => {
    const expected = { originX: 130, originY: 200, tileWidth: 60, tileHeight: 30 };
    expect(calibrationFromTips({ x: 100, y: 200 }, { x: 160, y: 200 })).toEqual(expected);
    expect(calibrationFromTips({ x: 160, y: 200 }, { x: 100, y: 200 })).toEqual(expected);
    expect(calibrationFromTips({ x: 0, y: 0 }, { x: 30, y: 40 })).toEqual({
      originX: 15,
      originY: 20,
      tileWidth: 50,
      tileHeight: 25,
    });
  });

  it("refuses two equal tips", () => {
    expect(() => calibrationFromTips({ x: 5, y: 5 }, { x: 5, y: 5 })).toThrow(
      new RangeError("calibrationFromTips: west and east tip must be distinct points"),
    );
  });

  it("does not overflow on huge coordinates", () => {
    expect(calibrationFromTips({ x: 0, y: 0 }, { x: 3e200, y: 4e200 }).tileWidth).toBeCloseTo(5e200, -190);
  });
});

describe("projection", () => {
  const k = { originX: 500, originY: 300, tileWidth: 60, tileHeight: 30 };
  it.each([
    [{ row: 20, col: 7 }, { x: 500, y: 300 }],
    [{ row: 20, col: 8 }, { x: 530, y: 315 }],
    [{ row: 21, col: 7 }, { x: 470, y: 315 }],
    [{ row: 19, col: 6 }, { x: 500, y: 270 }],
    [{ row: 28, col: 17 }, { x: 560, y: 570 }],
  ])("puts %j at %j", (cell, point) => {
    expect(projectToScreen(k, REFERENCE_CELL, cell)).toEqual(point);
  });

  it("lays out the standalone board", () => {
    expect(standaloneLayoutPoint({ row: 0, col: 0 })).toEqual({ x: 0, y: 0 });
    expect(standaloneLayoutPoint({ row: 39, col: 0 })).toEqual({ x: -507, y: 253.5 });
    expect(standaloneLayoutPoint({ row: 0, col: 13 })).toEqual({ x: 169, y: 84.5 });
    expect(standaloneLayoutPoint({ row: 39, col: 13 })).toEqual({ x: -338, y: 338 });
    expect(standaloneViewBox()).toEqual({ minX: -533, minY: -26, width: 728, height: 390 });
  });
});

describe("covering block", () => {
  it("covers 1000 × 600 with 43 × 43 cells, row by row from row −1, col −14", () => {
    const cells = cellsCoveringArea({ originX: 500, originY: 300, tileWidth: 60, tileHeight: 30 }, 1000, 600);
    expect(cells).toHaveLength(1849);
    expect(cells[0]).toEqual({ row: -1, col: -14 });
    expect(cells[1]).toEqual({ row: -1, col: -13 });
    expect(cells[42]).toEqual({ row: -1, col: 28 });
    expect(cells[43]).toEqual({ row: 0, col: -14 });
    expect(cells[1848]).toEqual({ row: 41, col: 28 });
  });

  it("covers 1920 × 1080 with 60-pixel tiles in 5,476 cells", () => {
    const k = { originX: 930, originY: 500, tileWidth: 60, tileHeight: 30 };
    const cells = cellsCoveringArea(k, 1920, 1080);
    expect(cells).toHaveLength(5476);
    expect(cells[0]).toEqual({ row: -16, col: -28 });
    expect(cells[5475]).toEqual({ row: 57, col: 45 });
  });

  it("serves 2560 × 1440 with 20-pixel tiles and refuses tiles of a pixel", () => {
    const k20 = calibrationFromTips({ x: 1270, y: 720 }, { x: 1290, y: 720 });
    expect(coveringBlock(k20, 2560, 1440).count).toBe(76729);
    expect(coveringBlockFits(k20, 2560, 1440)).toBe(true);
    expect(cellsCoveringArea(k20, 2560, 1440)).toHaveLength(76729);

    const k1 = calibrationFromTips({ x: 960, y: 540 }, { x: 961, y: 540 });
    expect(coveringBlock(k1, 1920, 1080).count).toBeGreaterThan(MAX_COVERING_CELLS);
    expect(coveringBlockFits(k1, 1920, 1080)).toBe(false);
    expect(() => cellsCoveringArea(k1, 1920, 1080)).toThrow(RangeError);
  });

  it("refuses a degenerate tile that makes the count undefined", () => {
    const k = { originX: 0, originY: 0, tileWidth: 5e-324, tileHeight: 0 };
    expect(coveringBlockFits(k, 100, 100)).toBe(false);
  });
});
