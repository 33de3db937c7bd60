import { describe, expect, it, vi } from "vitest";

import { changedEvent, dispatchStoreChange, subscribeStoreChange } from "./events";

describe("store-change events", () => {
  it("reach subscribers of exactly that root, synchronously", () => {
    const name = changedEvent("favorites");
    expect(name).toBe("orvane:favorites-changed");
    const a = vi.fn();
    const slash = vi.fn();
    const offA = subscribeStoreChange(name, "/a", a);
    const offSlash = subscribeStoreChange(name, "/a/", slash);
    dispatchStoreChange(name, "/a");
    expect(a).toHaveBeenCalledTimes(1);
    expect(a).toHaveBeenCalledWith();
    expect(slash).not.toHaveBeenCalled();
    offA();
    dispatchStoreChange(name, "/a");
    expect(a).toHaveBeenCalledTimes(1);
    offSlash();
  });

  it("are not dispatched or subscribed with an empty root", () => {
    const seen = vi.fn();
    window.addEventListener("orvane:tasks-changed", seen);
    dispatchStoreChange("orvane:tasks-changed", "");
    expect(seen).not.toHaveBeenCalled();
    window.removeEventListener("orvane:tasks-changed", seen);
    const cb = vi.fn();
    const off = subscribeStoreChange("orvane:tasks-changed", "", cb);
    window.dispatchEvent(new CustomEvent("orvane:tasks-changed", { detail: { root: "" } }));
    expect(cb).not.toHaveBeenCalled();
    off();
  });

  it("carry extra detail beside the root", () => {
    const seen = vi.fn();
    window.addEventListener("orvane:comment-created", (e) => seen((e as CustomEvent).detail));
    dispatchStoreChange("orvane:comment-created", "/w", { comment: { id: "c1" } });
    expect(seen).toHaveBeenCalledWith({ root: "/w", comment: { id: "c1" } });
  });
});
