// State, derived values, handlers and commands of the Board view.
import { batch, createMemo, createSignal, type Accessor } from "solid-js";
import { TOTAL_CELLS, cellToRowCol, isOnBoard, rowColToCell, type RowCol } from "../geometry/grid";
import { HEALTH_BRACKETS, aimCell, aimRowCol, previewCell, previewRowCol, type BoardMode } from "../geometry/rotation";
import {
  REFERENCE_CELL,
  STANDALONE_TILE_HEIGHT,
  STANDALONE_TILE_WIDTH,
  calibrationFromTips,
  cellsCoveringArea,
  coveringBlockFits,
  projectToScreen,
  standaloneLayoutPoint,
  standaloneViewBox,
  type Calibration,
  type ScreenPoint,
  type ViewBox,
} from "../geometry/projection";
import { CASTER_COLOR, CHOSEN_COLOR, RESULT_COLOR } from "./colors";
import { enterOverlayMode, enterStandaloneMode } from "../host/windowModes";
import { createTriggerCapture } from "../trigger/triggerCapture";

export interface Size {
  width: number;
  height: number;
}

export function sameCell(a: RowCol | undefined, b: RowCol | undefined): boolean {
  return a !== undefined && b !== undefined && a.row === b.row && a.col === b.col;
}

export function cellKey(cell: RowCol): string {
  return `${cell.row},${cell.col}`;
}

const equalCell = (a: RowCol | undefined, b: RowCol | undefined) => a === b || sameCell(a, b);
const equalSize = (a: Size, b: Size) => a.width === b.width && a.height === b.height;

/** The board's 560 cells in identifier order. */
export const BOARD_CELLS: readonly RowCol[] = Object.freeze(
  Array.from({ length: TOTAL_CELLS }, (_, id) => cellToRowCol(id)),
);
const STANDALONE_VIEW_BOX = standaloneViewBox();

function ignoreFailure(p: Promise<unknown>): void {
  p.catch(() => {});
}

export function createBoardModel(container: Accessor<HTMLElement | undefined>) {
  const [caster, setCaster] = createSignal<RowCol | undefined>(undefined, { equals: equalCell });
  const [chosenCell, setChosenCell] = createSignal<RowCol | undefined>(undefined, { equals: equalCell });
  const [hoveredCell, setHoveredCell] = createSignal<RowCol | undefined>(undefined, { equals: equalCell });
  const [placingCaster, setPlacingCaster] = createSignal(false);
  const [mode, setMode] = createSignal<BoardMode>("aim");
  /** Degrees; null while the angle field is empty or holds no number (counts as 0). */
  const [angle, setAngle] = createSignal<number | null>(90);
  const [selectedBracket, setSelectedBracket] = createSignal(0);
  const [calibration, setCalibration] = createSignal<Calibration | undefined>(undefined);
  const [calibrating, setCalibrating] = createSignal(false);
  const [westTip, setWestTip] = createSignal<ScreenPoint | undefined>(undefined);
  const [containerSize, setContainerSize] = createSignal<Size>(
    { width: window.innerWidth, height: window.innerHeight },
    { equals: equalSize },
  );
  /**
   * The last pair of calibration clicks asked for more cells than the covering block
   * may hold; the pair is forgotten, so that the next click is a new west tip.
   */
  const [calibrationRefused, setCalibrationRefused] = createSignal(false);
  const trigger = createTriggerCapture();

  const effectiveAngle = () => angle() ?? 0;
  const overlayLook = createMemo(() => calibration() !== undefined || calibrating());
  const tileSize = createMemo(
    () => {
      const k = calibration();
      return k
        ? { width: k.tileWidth, height: k.tileHeight }
        : { width: STANDALONE_TILE_WIDTH, height: STANDALONE_TILE_HEIGHT };
    },
    undefined,
    { equals: equalSize },
  );
  /** A calibration in force whose block no longer fits the bound (the container grew). */
  const coveringTooLarge = createMemo(() => {
    const k = calibration();
    const { width, height } = containerSize();
    return k !== undefined && !coveringBlockFits(k, width, height);
  });
  const visibleCells = createMemo<readonly RowCol[]>(() => {
    const k = calibration();
    if (!k || coveringTooLarge()) return [];
    const { width, height } = containerSize();
    return cellsCoveringArea(k, width, height);
  });
  const drawnCells = createMemo<readonly RowCol[]>(() => {
    if (calibrating()) return [];
    return calibration() ? visibleCells() : BOARD_CELLS;
  });
  const viewBox = createMemo<ViewBox>(() => {
    if (!overlayLook()) return STANDALONE_VIEW_BOX;
    const { width, height } = containerSize();
    return { minX: 0, minY: 0, width, height };
  });

  function cellCentre(cell: RowCol | undefined): ScreenPoint | undefined {
    if (!cell) return undefined;
    const k = calibration();
    return k ? projectToScreen(k, REFERENCE_CELL, cell) : standaloneLayoutPoint(cell);
  }

  /**
   * The turned cell, or none. Off the 14 × 40 board the standalone frame has no cell
   * identifiers, so a caster or cell there gives none (the result is off the board).
   * An angle too large to turn by (it overflows in radians) gives a cell that is not a
   * number: none in either frame, so that nothing is drawn at NaN.
   */
  function computeResult(cell: RowCol | undefined): RowCol | undefined {
    const c = caster();
    if (!c || !cell) return undefined;
    const a = effectiveAngle();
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

  const resultCell = createMemo(() => computeResult(chosenCell()), undefined, { equals: equalCell });
  const hoverResultCell = createMemo(() => computeResult(hoveredCell()), undefined, { equals: equalCell });
  const resultOffBoard = createMemo(
    () => !calibration() && chosenCell() !== undefined && caster() !== undefined && resultCell() === undefined,
  );
  const casterCentre = createMemo(() => cellCentre(caster()));
  const chosenCentre = createMemo(() => cellCentre(chosenCell()));
  const resultCentre = createMemo(() => cellCentre(resultCell()));
  const hoveredCentre = createMemo(() => cellCentre(hoveredCell()));
  const hoverResultCentre = createMemo(() => cellCentre(hoverResultCell()));
  const resultOffScreen = createMemo(() => {
    if (!calibration() || !caster() || !chosenCell()) return false;
    const p = resultCentre();
    if (!p) return true; // no cell to show on the screen
    const { width, height } = containerSize();
    return p.x < 0 || p.x > width || p.y < 0 || p.y > height;
  });

  /** The fills that differ from the empty one, by cell key: at most the caster, the
   * chosen and the result cell, the first colour that applies winning. */
  const markedFills = createMemo(() => {
    const fills = new Map<string, string>();
    const mark = (cell: RowCol | undefined, color: string) => {
      const key = cell && cellKey(cell);
      if (key && !fills.has(key)) fills.set(key, color);
    };
    mark(caster(), CASTER_COLOR);
    mark(chosenCell(), CHOSEN_COLOR);
    mark(resultCell(), RESULT_COLOR);
    return fills;
  });
  const emptyFill = createMemo(() => (calibration() ? "transparent" : "#3f3f46"));

  /** The fill of a drawn cell. */
  function cellFill(cell: RowCol): string {
    return markedFills().get(cellKey(cell)) ?? emptyFill();
  }

  // Handlers of the drawn cells.
  function onCellClick(cell: RowCol): void {
    if (calibrating()) return;
    if (placingCaster()) {
      batch(() => {
        setCaster(cell);
        setPlacingCaster(false);
      });
    } else {
      setChosenCell(cell);
    }
  }

  function onCellContextMenu(cell: RowCol, e: Event): void {
    e.preventDefault();
    if (calibrating()) return;
    batch(() => {
      setCaster(cell);
      setPlacingCaster(false);
    });
  }

  function onCellEnter(cell: RowCol): void {
    if (!calibrating()) setHoveredCell(cell);
  }

  function onCellLeave(): void {
    setHoveredCell(undefined);
  }

  function measureContainer(): void {
    const el = container();
    if (!el) return;
    const box = el.getBoundingClientRect();
    setContainerSize({ width: box.width, height: box.height });
  }

  function onCalibrationClick(e: MouseEvent): void {
    const el = container();
    if (!el) return;
    const box = el.getBoundingClientRect();
    const p = { x: e.clientX - box.left, y: e.clientY - box.top };
    const west = westTip();
    if (!west) {
      batch(() => {
        setWestTip(p);
        setCalibrationRefused(false);
      });
      return;
    }
    const k = calibrationFromTips(west, p); // equal tips throw: the east tip is still awaited
    const { width, height } = containerSize();
    if (!coveringBlockFits(k, width, height)) {
      batch(() => {
        setWestTip(undefined);
        setCalibrationRefused(true);
      });
      return;
    }
    batch(() => {
      setCalibration(k);
      setCalibrating(false);
      setWestTip(undefined);
      setCalibrationRefused(false);
    });
  }

  // Commands of the control bar.
  function startPlacingCaster(): void {
    setPlacingCaster(true);
  }

  function selectBracket(i: number): void {
    batch(() => {
      setSelectedBracket(i);
      setAngle(HEALTH_BRACKETS[i].angleDeg);
    });
  }

  function editAngle(value: number | null): void {
    setAngle(value !== null && Number.isFinite(value) ? value : null);
  }

  function startCalibration(): void {
    batch(() => {
      setCalibrating(true);
      setWestTip(undefined);
      setCalibrationRefused(false);
    });
    ignoreFailure(enterOverlayMode());
  }

  function cancelCalibration(): void {
    batch(() => {
      setCalibrating(false);
      setWestTip(undefined);
      setCalibrationRefused(false);
    });
    if (!calibration()) ignoreFailure(enterStandaloneMode());
  }

  function clearCalibration(): void {
    batch(() => {
      setCalibration(undefined);
      setCalibrating(false);
      setWestTip(undefined);
      setCalibrationRefused(false);
    });
    ignoreFailure(enterStandaloneMode());
  }

  return {
    // state
    caster,
    chosenCell,
    hoveredCell,
    placingCaster,
    mode,
    angle,
    selectedBracket,
    calibration,
    calibrating,
    westTip,
    containerSize,
    calibrationRefused,
    // derived
    overlayLook,
    tileSize,
    visibleCells,
    drawnCells,
    viewBox,
    resultCell,
    hoverResultCell,
    resultOffBoard,
    resultOffScreen,
    coveringTooLarge,
    casterCentre,
    chosenCentre,
    resultCentre,
    hoveredCentre,
    hoverResultCentre,
    cellCentre,
    computeResult,
    cellFill,
    markedFills,
    emptyFill,
    // handlers
    onCellClick,
    onCellContextMenu,
    onCellEnter,
    onCellLeave,
    onCalibrationClick,
    measureContainer,
    // commands
    startPlacingCaster,
    setMode,
    selectBracket,
    editAngle,
    startCalibration,
    cancelCalibration,
    clearCalibration,
    // toggle trigger
    ...trigger,
  };
}

export type BoardModel = ReturnType<typeof createBoardModel>;
