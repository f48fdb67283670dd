// Polygon corners of a cell drawn as a diamond: top, right, bottom, left.
import type { ScreenPoint } from "../../geometry/projection";
import type { Size } from "../container";

export function diamondPoints(cx: number, cy: number, w: number, h: number): string {
  const hw = w / 2;
  const hh = h / 2;
  return `${cx},${cy - hh} ${cx + hw},${cy} ${cx},${cy + hh} ${cx - hw},${cy}`;
}

/** The diamond of a tile centred on `p`. */
export function diamondAt(p: ScreenPoint, tile: Size): string {
  return diamondPoints(p.x, p.y, tile.width, tile.height);
}
