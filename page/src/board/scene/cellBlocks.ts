// The drawn cells grouped by screen block, so that repainting a small area (a hover, a
// changed fill) skips the groups outside it instead of visiting every polygon.
import { cellKey, type RowCol } from "../../geometry/grid";
import type { ScreenPoint } from "../../geometry/projection";
import type { Size } from "../container";
import { diamondPoints } from "./diamond";

/** The size, in the scene's units, of the screen blocks the cells are grouped by. */
const BLOCK_WIDTH = 256;
const BLOCK_HEIGHT = 128;

/** A drawn cell and its centre in the scene. */
export interface DrawnCentre {
  cell: RowCol;
  c: ScreenPoint;
}

/** A drawn cell: its key ("row,col") and its diamond. */
export interface CellItem {
  key: string;
  points: string;
}

/** The cells' diamonds, block by block, each block in the cells' order. */
export function cellsByBlock(drawn: readonly DrawnCentre[], tile: Size): CellItem[][] {
  const { width, height } = tile;
  const blocks = new Map<number, CellItem[]>();
  for (const { cell, c } of drawn) {
    // Blocks are keyed by number: no string to build for each of tens of thousands of cells.
    const blockKey = Math.floor(c.x / BLOCK_WIDTH) * 65536 + Math.floor(c.y / BLOCK_HEIGHT);
    let block = blocks.get(blockKey);
    if (!block) blocks.set(blockKey, (block = []));
    block.push({ key: cellKey(cell), points: diamondPoints(c.x, c.y, width, height) });
  }
  return [...blocks.values()];
}
