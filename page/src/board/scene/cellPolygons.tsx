// The cells' polygons, each written once, and the fills of the marked cells kept on them.
//
// The cells' stroke and their empty fill are set once on the cells' layer, and every
// cell takes them from there: only the caster, chosen and result cells carry a fill of
// their own. A change of those marks adds or removes the fill of the few polygons
// concerned. Cells that share one style also let the engine resolve it once for all,
// and a calibration creates tens of thousands of them.
import { createRenderEffect, onCleanup, untrack, type Accessor, type JSX } from "solid-js";
import type { CellItem } from "./cellBlocks";

/**
 * Keeps `markedFills` (fills by cell key) on the polygons drawn, and gives the view of
 * one block of cells.
 */
export function createCellPolygons(markedFills: Accessor<ReadonlyMap<string, string>>): (block: CellItem[]) => JSX.Element {
  const polygonByKey = new Map<string, SVGPolygonElement>();
  createRenderEffect<ReadonlyMap<string, string>>((previous) => {
    const marked = markedFills();
    for (const key of previous.keys()) if (!marked.has(key)) polygonByKey.get(key)?.removeAttribute("fill");
    for (const [key, fill] of marked) if (previous.get(key) !== fill) polygonByKey.get(key)?.setAttribute("fill", fill);
    return marked;
  }, new Map());

  const cellPolygon = (item: CellItem) => {
    // One attribute names the cell: a calibration writes tens of thousands of polygons.
    const polygon = (<polygon data-cell={/*@once*/ item.key} points={/*@once*/ item.points} />) as SVGPolygonElement;
    const fill = untrack(() => markedFills().get(item.key));
    if (fill) polygon.setAttribute("fill", fill);
    polygonByKey.set(item.key, polygon);
    return polygon;
  };

  // A block's cells never change on their own: the whole list is drawn again when the
  // drawn cells change, so a block is one plain list, without a reactive scope per cell.
  return (block: CellItem[]) => {
    const polygons = block.map(cellPolygon);
    onCleanup(() => {
      block.forEach((item, i) => {
        if (polygonByKey.get(item.key) === polygons[i]) polygonByKey.delete(item.key);
      });
    });
    return <g>{polygons}</g>;
  };
}
