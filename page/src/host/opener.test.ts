// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, type FakeBridge } from "../testing/fakeBridge";
import { openExternal } from "./opener";

let fake: FakeBridge | undefined;
afterEach(() => {
  fake?.uninstall();
  fake = undefined;
  vi.restoreAllMocks();
});

describe("opening web addresses", () => {
  it("opens them in a new browsing context outside the host", async () => {
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    await openExternal("https://buymeacoffee.com/kestrava");
    expect(open).toHaveBeenCalledWith("https://buymeacoffee.com/kestrava", "_blank", "noopener");
  });

  it("hands them to the host's opener", async () => {
    fake = installFakeBridge({ "opener.open_url": () => null });
    const open = vi.spyOn(window, "open");
    await openExternal("https://buymeacoffee.com/kestrava");
    expect(fake.calls).toEqual([["opener.open_url", { url: "https://buymeacoffee.com/kestrava" }]]);
    expect(open).not.toHaveBeenCalled();
  });
});
