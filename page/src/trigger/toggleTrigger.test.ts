// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import {
  DEFAULT_TRIGGER,
  TRIGGER_STORAGE_KEY,
  acceleratorFromKeyEvent,
  domButtonToSideButton,
  loadTrigger,
  mouseButtonLabel,
  saveTrigger,
  triggerLabel,
} from "./toggleTrigger";

afterEach(() => {
  vi.restoreAllMocks();
  localStorage.clear();
});

describe("loading the stored trigger", () => {
  it.each([
    ["nothing stored", null],
    ["the empty text", ""],
    ["text that is not JSON", "{kind:"],
    ["the JSON literal null", "null"],
    ["a button given as text", '{"kind":"mouse","button":"1"}'],
    ["button 3", '{"kind":"mouse","button":3}'],
    ["a keyboard trigger without accelerator", '{"kind":"keyboard"}'],
    ["an accelerator that is not text", '{"kind":"keyboard","accelerator":5}'],
    ["an unknown kind", '{"kind":"pen","button":1}'],
  ])("falls back to the default on %s, and leaves the stored text alone", (_name, stored) => {
    if (stored !== null) localStorage.setItem(TRIGGER_STORAGE_KEY, stored);
    expect(loadTrigger()).toEqual({ kind: "keyboard", accelerator: "CommandOrControl+Shift+H" });
    expect(localStorage.getItem(TRIGGER_STORAGE_KEY)).toBe(stored);
  });

  it.each([
    ['{"kind":"mouse","button":2}', { kind: "mouse", button: 2 }],
    ['{"kind":"keyboard","accelerator":""}', { kind: "keyboard", accelerator: "" }],
    ['{"kind":"keyboard","accelerator":"Alt+K","extra":true}', { kind: "keyboard", accelerator: "Alt+K", extra: true }],
  ])("accepts %s", (stored, expected) => {
    localStorage.setItem(TRIGGER_STORAGE_KEY, stored);
    expect(loadTrigger()).toEqual(expected);
  });

  it("gives the default when storage cannot be reached", () => {
    vi.spyOn(window, "localStorage", "get").mockImplementation(() => {
      throw new DOMException("denied", "SecurityError");
    });
    expect(loadTrigger()).toBe(DEFAULT_TRIGGER);
    expect(() => saveTrigger({ kind: "mouse", button: 1 })).not.toThrow();
  });

  it("stores compact JSON with the kind first", () => {
    saveTrigger({ kind: "mouse", button: 2 });
    expect(localStorage.getItem(TRIGGER_STORAGE_KEY)).toBe('{"kind":"mouse","button":2}');
    saveTrigger({ kind: "keyboard", accelerator: "CommandOrControl+Shift+H" });
    expect(localStorage.getItem(TRIGGER_STORAGE_KEY)).toBe(
      '{"kind":"keyboard","accelerator":"CommandOrControl+Shift+H"}',
    );
  });
});

describe("accelerators from key events", () => {
  const key = (k: string, mods: Partial<Record<"ctrlKey" | "metaKey" | "altKey" | "shiftKey", boolean>> = {}) => ({
    key: k,
    ctrlKey: false,
    metaKey: false,
    altKey: false,
    shiftKey: false,
    ...mods,
  });

  it.each([
    [key("k", { ctrlKey: true, altKey: true, shiftKey: true }), "CommandOrControl+Alt+Shift+K"],
    [key("k", { metaKey: true }), "CommandOrControl+K"],
    [key("k", { ctrlKey: true, metaKey: true }), "CommandOrControl+K"],
    [key(" ", { ctrlKey: true }), "CommandOrControl+Space"],
    [key("ArrowLeft", { altKey: true }), "Alt+Left"],
    [key("ArrowUp", { shiftKey: true }), "Shift+Up"],
    [key("F7", { ctrlKey: true }), "CommandOrControl+F7"],
    [key("!", { shiftKey: true }), "Shift+!"],
    [key("é", { altKey: true }), "Alt+É"],
  ])("%j gives %s", (event, expected) => {
    expect(acceleratorFromKeyEvent(event)).toBe(expected);
  });

  it.each([
    ["Control alone", key("Control", { ctrlKey: true })],
    ["Shift alone", key("Shift", { shiftKey: true })],
    ["Alt alone", key("Alt", { altKey: true })],
    ["Meta alone", key("Meta", { metaKey: true })],
    ["a letter without modifier", key("k")],
    ["a function key without modifier", key("F7")],
  ])("%s gives none", (_name, event) => {
    expect(acceleratorFromKeyEvent(event)).toBeUndefined();
  });
});

describe("display texts", () => {
  it.each([
    [{ kind: "keyboard", accelerator: "CommandOrControl+Shift+H" }, "Ctrl+Maj+H"],
    [{ kind: "keyboard", accelerator: "CommandOrControl+Alt+Shift+K" }, "Ctrl+Alt+Maj+K"],
    [{ kind: "keyboard", accelerator: "Shift+CommandOrControl+Shift" }, "Maj+Ctrl+Shift"],
    [{ kind: "keyboard", accelerator: "" }, ""],
    [{ kind: "mouse", button: 1 }, "Bouton latéral arrière (souris)"],
    [{ kind: "mouse", button: 2 }, "Bouton latéral avant (souris)"],
  ] as const)("%j reads %s", (trigger, label) => {
    expect(triggerLabel(trigger)).toBe(label);
  });

  it("names any button other than 1 the forward button", () => {
    expect(mouseButtonLabel(7)).toBe("Bouton latéral avant (souris)");
  });

  it.each([
    [3, 1],
    [4, 2],
    [0, undefined],
    [1, undefined],
    [2, undefined],
  ])("page button %i is side button %s", (dom, side) => {
    expect(domButtonToSideButton(dom)).toBe(side);
  });
});
