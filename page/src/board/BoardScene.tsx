// The SVG drawing: cells, outlines, the focus cell, the two lines and the calibration layer.
import { For, Show, createMemo, createRenderEffect, createSignal, onCleanup, untrack } from "solid-js";
import { cellKey, sameCell, type RowCol } from "../geometry/grid";
import type { ScreenPoint } from "../geometry/projection";
import { useBoard } from "./boardModel";
import { CASTER_COLOR, CHOSEN_COLOR, HOVER_RESULT_COLOR, RESULT_COLOR } from "./colors";
import { diamondPoints } from "./diamond";
import { paintOutlines } from "./outlineCanvas";

/** The size, in the scene's units, of the screen blocks the cells are grouped by. */
const BLOCK_WIDTH = 256;
const BLOCK_HEIGHT = 128;

/** The cells' outline: its colour on the standalone board and over the game, and width. */
const STANDALONE_STROKE = "#18181b";
const OVERLAY_STROKE = "#ffffff40";
const CELL_STROKE_WIDTH = 0.5;

/** The focus cell's outline, the one element a screen reader is pointed to on the board. */
const FOCUS_CELL_ID = "board-focus-cell";

/** A drawn cell: its key ("row,col") and its diamond. */
interface CellItem {
  key: string;
  points: string;
}

/** The drawn cell under an event's target, read back from its `data-cell` key "row,col". */
function cellOfTarget(target: EventTarget | null): RowCol | undefined {
  const key = target instanceof Element ? target.getAttribute("data-cell") : null;
  if (!key) return undefined;
  const comma = key.indexOf(",");
  return { row: Number(key.slice(0, comma)), col: Number(key.slice(comma + 1)) };
}

export function BoardScene() {
  const m = useBoard();
  const diamondAt = (p: ScreenPoint) => diamondPoints(p.x, p.y, m.tileSize().width, m.tileSize().height);

  // Rebuilt only when the cells, the calibration or the tile size change.
  // Cells are grouped by screen block, so that repainting a small area (a hover, a
  // changed fill) skips the groups outside it instead of visiting every polygon.
  // The cells' transition is in the style sheet (index.css), on fill and stroke only.
  // The drawn cells' centres, once for the cells' polygons and the outlines' bitmap.
  const drawnCentres = createMemo(() => m.drawnCells().map((cell) => ({ cell, c: m.cellCentre(cell)! })));
  const cellBlocks = createMemo(() => {
    const { width, height } = m.tileSize();
    const blocks = new Map<number, CellItem[]>();
    for (const { cell, c } of drawnCentres()) {
      // Blocks are keyed by number: no string to build for each of tens of thousands of cells.
      const blockKey = Math.floor(c.x / BLOCK_WIDTH) * 65536 + Math.floor(c.y / BLOCK_HEIGHT);
      let block = blocks.get(blockKey);
      if (!block) blocks.set(blockKey, (block = []));
      block.push({ key: cellKey(cell), points: diamondPoints(c.x, c.y, width, height) });
    }
    return [...blocks.values()];
  });

  /** The fills that differ from the empty one, by cell key: at most the caster, the
   * chosen and the result cell, the first colour that applies winning. */
  const markedFills = createMemo(() => {
    const fills = new Map<string, string>();
    const mark = (cell: RowCol | undefined, color: string) => {
      const key = cell && cellKey(cell);
      if (key && !fills.has(key)) fills.set(key, color);
    };
    mark(m.caster(), CASTER_COLOR);
    mark(m.chosenCell(), CHOSEN_COLOR);
    mark(m.resultCell(), RESULT_COLOR);
    return fills;
  });
  const emptyFill = createMemo(() => (m.calibration() ? "transparent" : "#3f3f46"));
  const stroke = () => (m.overlayLook() ? OVERLAY_STROKE : STANDALONE_STROKE);

  // Over a calibrated screen the empty cells' outlines come from a bitmap under the
  // scene (see outlineCanvas.ts), and the cells' layer says so: the style sheet then
  // takes the empty cells' own outlines away. Where no bitmap can be had, the cells draw
  // their outlines themselves, as on the standalone board.
  const outlineCanvas = (
    <canvas data-outlines="" class="pointer-events-none absolute inset-0 h-full w-full" />
  ) as HTMLCanvasElement;
  const [outlinesBelow, setOutlinesBelow] = createSignal(false);
  createRenderEffect(() => {
    const drawn = drawnCentres();
    if (!m.calibration() || drawn.length === 0) {
      setOutlinesBelow(false);
      return;
    }
    const painted = paintOutlines(outlineCanvas, {
      size: m.containerSize(),
      pixelRatio: m.pixelRatio(),
      tile: m.tileSize(),
      centres: drawn.map(({ c }) => c),
      stroke: OVERLAY_STROKE,
      strokeWidth: CELL_STROKE_WIDTH,
    });
    setOutlinesBelow(painted);
  });

  // The cells' stroke and their empty fill are set once on the cells' layer, and every
  // cell takes them from there: only the caster, chosen and result cells carry a fill
  // of their own. A polygon is written once; a change of those marks adds or removes
  // the fill of the few polygons concerned. Cells that share one style also let the
  // engine resolve it once for all, and a calibration creates tens of thousands of them.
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
  const cellBlock = (block: CellItem[]) => {
    const polygons = block.map(cellPolygon);
    onCleanup(() => {
      block.forEach((item, i) => {
        if (polygonByKey.get(item.key) === polygons[i]) polygonByKey.delete(item.key);
      });
    });
    return <g>{polygons}</g>;
  };

  // One listener per event type for all cells: the target polygon names its cell.
  /** A line from the caster's centre to `to`'s, while both are on the board. */
  const casterLine = (
    layer: string,
    to: () => ScreenPoint | undefined,
    paint: { stroke: string; width: string; dash?: string },
  ) => (
    <Show when={m.casterCentre() && to()}>
      <line
        data-layer={layer}
        x1={m.casterCentre()!.x}
        y1={m.casterCentre()!.y}
        x2={to()!.x}
        y2={to()!.y}
        stroke={paint.stroke}
        stroke-width={paint.width}
        stroke-dasharray={paint.dash}
      />
    </Show>
  );

  const onClick = (e: MouseEvent) => {
    if ((e.target as Element | null)?.hasAttribute?.("data-calibration")) {
      m.onCalibrationClick(e);
      return;
    }
    const cell = cellOfTarget(e.target);
    if (!cell) return;
    m.onCellClick(cell);
    m.onCellPointed(cell);
  };
  const onContextMenu = (e: MouseEvent) => {
    const cell = cellOfTarget(e.target);
    if (!cell) return;
    m.onCellContextMenu(cell, e);
    m.onCellPointed(cell);
  };
  const onPointerOver = (e: PointerEvent) => {
    const cell = cellOfTarget(e.target);
    if (cell) m.onCellEnter(cell);
  };
  const onPointerOut = (e: PointerEvent) => {
    if (cellOfTarget(e.target)) m.onCellLeave();
  };

  const vb = () => {
    const b = m.viewBox();
    return `${b.minX} ${b.minY} ${b.width} ${b.height}`;
  };

  return (
    <>
      {outlinesBelow() && outlineCanvas}
      <svg
        class="relative block h-full w-full"
        width="100%"
        height="100%"
        viewBox={vb()}
        preserveAspectRatio={m.overlayLook() ? "none" : "xMidYMid meet"}
        tabindex="0"
        role="application"
        aria-label="Plateau"
        aria-describedby="board-summary"
        aria-activedescendant={m.focusCentre() ? FOCUS_CELL_ID : undefined}
        onFocus={() => m.onBoardFocus()}
        onBlur={() => m.onBoardBlur()}
        onKeyDown={(e) => m.onBoardKeyDown(e)}
        onClick={onClick}
        onContextMenu={onContextMenu}
        onPointerOver={onPointerOver}
        onPointerOut={onPointerOut}
      >
        <g
          data-layer="cells"
          data-outlines-below={outlinesBelow() ? "" : undefined}
          fill={emptyFill()}
          stroke={stroke()}
          stroke-width={CELL_STROKE_WIDTH}
          class="cursor-pointer"
        >
          <For each={cellBlocks()}>{cellBlock}</For>
        </g>
        <Show when={!sameCell(m.hoveredCell(), m.chosenCell()) && m.hoverResultCentre()}>
          {(p) => (
            <polygon
              data-layer="hover-result"
              points={diamondAt(p())}
              fill="none"
              stroke={HOVER_RESULT_COLOR}
              stroke-width="2"
              stroke-dasharray="3,2"
              pointer-events="none"
            />
          )}
        </Show>
        <Show when={m.hoveredCentre()}>
          {(p) => (
            <polygon
              data-layer="hover"
              points={diamondAt(p())}
              fill="none"
              stroke="#ffffff90"
              stroke-width="1.5"
              pointer-events="none"
            />
          )}
        </Show>
        <Show when={m.focusCentre()}>
          {(p) => (
            <g data-layer="focus" fill="none" pointer-events="none">
              <polygon points={diamondAt(p())} stroke="#000000" stroke-width="4" vector-effect="non-scaling-stroke" />
              <polygon
                id={FOCUS_CELL_ID}
                role="img"
                aria-label={m.focusCellName()}
                points={diamondAt(p())}
                stroke="#ffffff"
                stroke-width="2"
                vector-effect="non-scaling-stroke"
              />
            </g>
          )}
        </Show>
        {casterLine("aim-line", m.chosenCentre, { stroke: "#a1a1aa", width: "1", dash: "4,3" })}
        {casterLine("result-line", m.resultCentre, { stroke: RESULT_COLOR, width: "1.5" })}
        <Show when={m.calibrating()}>
          <rect
            data-calibration=""
            x="0"
            y="0"
            width={m.containerSize().width}
            height={m.containerSize().height}
            fill="#00000010"
            class="cursor-crosshair"
          />
        </Show>
        <Show when={m.calibrating() && m.westTip()}>
          {(p) => <circle data-layer="west-tip" cx={p().x} cy={p().y} r="4" fill="#34d399" pointer-events="none" />}
        </Show>
      </svg>
      <p id="board-summary" class="sr-only">
        {m.boardSummary()}
      </p>
    </>
  );
}
