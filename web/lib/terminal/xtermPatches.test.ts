import { Terminal } from "@xterm/xterm";
import { describe, expect, it } from "vitest";

import { XtermPatches } from "./xtermPatches";

interface Targets {
  print: unknown;
  parse: unknown;
  fire: unknown;
  copyFrom: unknown;
}

function targets(term: Terminal): Targets {
  const core = (term as unknown as { _core: { _inputHandler: { print: unknown; parse: unknown }; _bufferService: { _onScroll: { fire: unknown }; buffer: { lines: { get(i: number): object } } } } })._core;
  const line = core._bufferService.buffer.lines.get(0) as { copyFrom: unknown };
  return { print: core._inputHandler.print, parse: core._inputHandler.parse, fire: core._bufferService._onScroll.fire, copyFrom: line.copyFrom };
}

const make = () => new Terminal({ cols: 20, rows: 4, scrollback: 5, allowProposedApi: true, logLevel: "off" });
const write = (term: Terminal, data: string) => new Promise<void>((r) => term.write(data, r));
const rows = (term: Terminal) => {
  const b = term.buffer.active;
  return Array.from({ length: b.length }, (_, y) => b.getLine(y)!.translateToString(true));
};

describe("the flood patches' add-on", () => {
  // Not opened here (no renderer without a page): the patches of the parser and the buffer apply;
  // the page test checks all five on an open terminal.
  it("reports what applied, restores every target on dispose, and the shared line class after its last user", async () => {
    const a = make();
    const b = make();
    const before = targets(a);
    const patchesA = new XtermPatches();
    const patchesB = new XtermPatches();
    a.loadAddon(patchesA);
    b.loadAddon(patchesB);
    expect(patchesA.applied).toEqual(["parseScrolls", "asciiRuns", "scrolledLines"]);
    const during = targets(a);
    for (const key of ["print", "parse", "fire", "copyFrom"] as const) expect(during[key], key).not.toBe(before[key]);

    await write(a, Array.from({ length: 12 }, (_, i) => `line ${i}`).join("\r\n"));
    expect(rows(a).slice(-4)).toEqual(["line 8", "line 9", "line 10", "line 11"]);

    patchesA.dispose();
    const after = targets(a);
    expect([after.print, after.parse, after.fire]).toEqual([before.print, before.parse, before.fire]);
    expect(patchesA.applied).toEqual([]);
    // b still uses the line class's patch
    expect(after.copyFrom).toBe(during.copyFrom);
    b.dispose();
    expect(targets(a).copyFrom).toBe(before.copyFrom);
    patchesA.dispose();
    expect(targets(a)).toEqual(before);
    a.dispose();
  });

  it("applies nothing to another shape of xterm", () => {
    const patches = new XtermPatches();
    patches.activate({ _core: { _inputHandler: { print() {} } } });
    expect(patches.applied).toEqual([]);
    expect(patches.paintNow()).toBe(false);
    patches.dispose();
  });
});
