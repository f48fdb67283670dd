// What the selection gives: the turned cells of the chosen and the hovered cell, where
// the marked cells sit, and whether the result can be clicked at all.
import { createMemo, type Accessor } from "solid-js";
import { cellToRowCol, isOnBoard, rowColToCell, type RowCol } from "../geometry/grid";
import type { Calibration, ScreenPoint } from "../geometry/projection";
import { aimCell, aimRowCol, previewCell, previewRowCol } from "../geometry/rotation";
import type { Size } from "./container";
import { equalCell, type Selection } from "./selection";

export function createResult(
  selection: Selection,
  calibration: Accessor<Calibration | undefined>,
  cellCentre: (cell: RowCol | undefined) => ScreenPoint | undefined,
  containerSize: Accessor<Size>,
) {
  const { caster, chosenCell, hoveredCell, mode, angle } = selection;

  /**
   * The turned cell, or none. Off the 14 × 40 board the standalone frame has no cell
   * identifiers, so a caster or cell there gives none (the result is off the board).
   * An angle too large to turn by (it overflows in radians) gives a cell that is not a
   * number: none in either frame, so that nothing is drawn at NaN.
   */
  function turnedCell(cell: RowCol | undefined): RowCol | undefined {
    const c = caster();
    if (!c || !cell) return undefined;
    const a = angle() ?? 0;
    const aim = mode() === "aim";
    if (calibration()) {
      const r = aim ? aimRowCol(c, cell, a) : previewRowCol(c, cell, a);
      return Number.isFinite(r.row) && Number.isFinite(r.col) ? r : undefined;
    }
    if (!isOnBoard(c.row, c.col) || !isOnBoard(cell.row, cell.col)) return undefined;
    const casterId = rowColToCell(c.row, c.col);
    const cellId = rowColToCell(cell.row, cell.col);
    const id = aim ? aimCell(casterId, cellId, a) : previewCell(casterId, cellId, a);
    return id === undefined ? undefined : cellToRowCol(id);
  }

  const resultCell = createMemo(() => turnedCell(chosenCell()), undefined, { equals: equalCell });
  const hoverResultCell = createMemo(() => turnedCell(hoveredCell()), undefined, { equals: equalCell });
  const resultOffBoard = createMemo(
    () => !calibration() && chosenCell() !== undefined && caster() !== undefined && resultCell() === undefined,
  );
  const casterCentre = createMemo(() => cellCentre(caster()));
  const chosenCentre = createMemo(() => cellCentre(chosenCell()));
  const resultCentre = createMemo(() => cellCentre(resultCell()));
  const hoveredCentre = createMemo(() => cellCentre(hoveredCell()));
  const hoverResultCentre = createMemo(() => cellCentre(hoverResultCell()));
  /** A centre exactly on the container's edge is on the screen. */
  const resultOffScreen = createMemo(() => {
    if (!calibration() || !caster() || !chosenCell()) return false;
    const p = resultCentre();
    if (!p) return true; // no cell to show on the screen
    const { width, height } = containerSize();
    return p.x < 0 || p.x > width || p.y < 0 || p.y > height;
  });

  return {
    resultCell,
    resultOffBoard,
    resultOffScreen,
    casterCentre,
    chosenCentre,
    resultCentre,
    hoveredCentre,
    hoverResultCentre,
  };
}
