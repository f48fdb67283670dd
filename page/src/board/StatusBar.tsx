// The bottom bar: one status message, the debug line while calibrated, and the footer.
import { Show } from "solid-js";
import { openExternal } from "../host/opener";
import { type BoardModel, useBoard } from "./boardModel";
import { AUTHOR_CREDIT, DONATION_URL } from "./settings";

interface StatusMessage {
  text: string;
  class: string;
}

export const COVERING_REFUSED_TEXT = "Cases trop petites : recommence la calibration avec une case plus grande.";
export const OVERLAY_UNAVAILABLE_TEXT =
  "Superposition impossible : la fenêtre ne peut pas être transparente sur ce système, elle reste une fenêtre normale.";

export function statusMessage(m: BoardModel): StatusMessage | undefined {
  const prefix = m.mode() === "aim" ? "Cliquer en jeu sur" : "Le sort atterrira sur";
  if (m.placingCaster()) return { text: "Clique sur une cellule pour placer le lanceur.", class: "text-violet-300" };
  if (!m.caster()) return { text: " Clic droit sur une cellule = lanceur · clic gauche = cible. ", class: "text-violet-300" };
  if (m.resultOffBoard()) return { text: `${prefix} : hors plateau`, class: "text-red-400" };
  if (m.resultOffScreen()) return { text: `${prefix} : hors de l'écran`, class: "text-amber-400" };
  return undefined;
}

export function debugLine(m: BoardModel): string | undefined {
  const k = m.calibration();
  if (!k) return undefined;
  const { width, height } = m.containerSize();
  return (
    ` Debug — zone de grille détectée : ${Math.round(width)}×${Math.round(height)}` +
    ` · case calibrée : ${Math.round(k.tileWidth)}×${Math.round(k.tileHeight)}` +
    ` · cellules générées : ${m.visibleCells().length}`
  );
}

export function StatusBar() {
  const m = useBoard();
  const message = () => statusMessage(m);
  return (
    <footer
      data-bar="status"
      aria-label="État"
      class="absolute bottom-0 left-0 right-0 z-10 rounded p-2 text-xs"
      classList={{
        "bg-black/60 text-white": m.overlayLook(),
        "border-t border-zinc-800 bg-zinc-950": !m.overlayLook(),
      }}
    >
      <div role="status">
        <Show when={m.calibrationRefused() || m.coveringTooLarge()}>
          <div data-refusal="" class="text-red-400">
            {COVERING_REFUSED_TEXT}
          </div>
        </Show>
        <Show when={m.overlayUnavailable()}>
          <div data-overlay-unavailable="" class="text-amber-400">
            {OVERLAY_UNAVAILABLE_TEXT}
          </div>
        </Show>
        <Show when={m.triggerNotice()}>
          {(notice) => (
            <div data-trigger-notice="" classList={{ "text-amber-400": m.triggerActive(), "text-red-400": !m.triggerActive() }}>
              {notice()}
            </div>
          )}
        </Show>
        <Show when={message()}>
          {(msg) => (
            <div data-status="" class={msg().class}>
              {msg().text}
            </div>
          )}
        </Show>
      </div>
      <Show when={debugLine(m)}>
        {(line) => (
          <div data-debug="" class="mt-1 text-zinc-400">
            {line()}
          </div>
        )}
      </Show>
      <div class="mt-1 flex items-center gap-2">
        <span class="text-[10px] font-bold text-yellow-400">{AUTHOR_CREDIT}</span>
        <button
          type="button"
          class="rounded bg-[#13c3ff] px-2 py-0.5 text-[10px] font-bold text-black hover:brightness-95"
          onClick={() => void openExternal(DONATION_URL).catch(() => {})}
        >
          {" ☕ Buy me a coffee "}
        </button>
      </div>
    </footer>
  );
}
