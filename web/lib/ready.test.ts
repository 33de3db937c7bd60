import { afterEach, describe, expect, it, vi } from "vitest";
import { signalReady } from "./ready";

describe("signalReady", () => {
  afterEach(() => {
    delete window.__ORVANE__;
    delete document.documentElement.dataset.orvaneReady;
  });

  it("tells the desktop shell when the page runs inside it", () => {
    const ready = vi.fn();
    window.__ORVANE__ = { ready };
    expect(signalReady()).toBe(true);
    expect(ready).toHaveBeenCalledTimes(1);
    expect(document.documentElement.dataset.orvaneReady).toBe("true");
  });

  it("only marks the document in a browser", () => {
    expect(signalReady()).toBe(false);
    expect(document.documentElement.dataset.orvaneReady).toBe("true");
  });
});
