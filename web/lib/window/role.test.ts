import { afterEach, describe, expect, it, vi } from "vitest";

import { installFakeShell } from "@/lib/client/testing";

import { openPip } from "./openPip";
import { decideRole } from "./role";

const at = (search: string, extra: { island?: unknown; pip?: unknown } = {}) =>
  decideRole({
    __ORVANE_ISLAND__: extra.island,
    __ORVANE_PIP__: extra.pip,
    location: { search } as Location,
  });

describe("window role", () => {
  it.each([
    ["island wins over a valid pip target", "", { island: true, pip: { root: "/x", rel: "a.md" } }, { kind: "island" }],
    ["a pip global", "", { pip: { root: "", rel: "a.md" } }, { kind: "pip", target: { root: "", relPath: "a.md" } }],
    [
      "an empty rel in the global falls back to the address",
      "?pip=1&root=%2Fx&rel=a.md",
      { pip: { root: "/y", rel: "" } },
      { kind: "pip", target: { root: "/x", relPath: "a.md" } },
    ],
    ["a pip global whose root is not text", "", { pip: { root: 1, rel: "a.md" } }, { kind: "workspace" }],
    ["an empty root parameter", "?pip=1&root=&rel=a.md", {}, { kind: "pip", target: { root: "", relPath: "a.md" } }],
    ["no root parameter", "?pip=1&rel=a.md", {}, { kind: "workspace" }],
    ["pip=true", "?pip=true&root=%2Fx&rel=a.md", {}, { kind: "workspace" }],
    ["an empty rel parameter", "?pip=1&root=%2Fx&rel=", {}, { kind: "workspace" }],
    ["nothing", "", {}, { kind: "workspace" }],
  ])("%s", (_label, search, extra, role) => {
    expect(at(search, extra)).toEqual(role);
  });
});

describe("openPip", () => {
  afterEach(() => {
    vi.restoreAllMocks();
    delete window.__ORVANE__;
  });

  it("opens reusable pop-ups whose address the role switch reads back unchanged", () => {
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    openPip("/a & b", "x=1 y.md");
    openPip("/w", "sticky://note");
    expect(open.mock.calls[0].slice(1)).toEqual(["orvane-pip", "popup=yes,width=480,height=360,resizable=yes"]);
    expect(open.mock.calls[1].slice(1)).toEqual(["orvane-sticky-note", "popup=yes,width=420,height=480,resizable=yes"]);
    expect(at(String(open.mock.calls[0][0]))).toEqual({ kind: "pip", target: { root: "/a & b", relPath: "x=1 y.md" } });
  });

  it("asks the desktop with the JSON target and logs a failure", async () => {
    const fake = installFakeShell(async () => Promise.reject("no window"));
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    openPip("/w", "a.md");
    await new Promise((r) => setTimeout(r, 0));
    expect(fake.calls).toEqual([{ cmd: "open_pip_window", args: { target: '{"root":"/w","rel":"a.md"}' } }]);
    expect(log).toHaveBeenCalledWith("[pip] open_pip_window failed", "no window");
  });
});
