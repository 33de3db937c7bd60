// The flood patches on the real xterm in a page: which applied, which targets they changed while
// loaded and put back when disposed, and what a patched terminal shows after a flood of lines.
import "@xterm/xterm/css/xterm.css";
import { Terminal } from "@xterm/xterm";

import { loadXterm, XTERM_PATCHES, XtermPatches, type XtermPatchName } from "@/lib/terminal";

type Internals = {
  _core: {
    _viewport: { _sync: unknown };
    _inputHandler: { print: unknown; parse: unknown };
    _bufferService: { _onScroll: { fire: unknown }; buffer: { lines: { get(i: number): { copyFrom: unknown } } } };
  };
};

/** The functions each patch replaces (the pending-rows patch replaces none). */
function targets(term: Terminal): Record<XtermPatchName, unknown[]> {
  const core = (term as unknown as Internals)._core;
  return {
    viewportSync: [core._viewport._sync],
    parseScrolls: [core._inputHandler.parse, core._bufferService._onScroll.fire],
    asciiRuns: [core._inputHandler.print],
    scrolledLines: [core._bufferService.buffer.lines.get(0).copyFrom],
    pendingRows: [],
  };
}

const write = (term: { write(data: string, done?: () => void): void }, data: string) => new Promise<void>((r) => term.write(data, r));

function host(): HTMLElement {
  const el = document.createElement("div");
  el.style.cssText = "position:fixed;inset:0;width:800px;height:400px";
  document.body.appendChild(el);
  return el;
}

const flood = Array.from({ length: 3000 }, (_, i) => `line ${i} ${"x".repeat(i % 90)}`).join("\r\n");

export interface PatchReport {
  names: readonly XtermPatchName[];
  applied: readonly XtermPatchName[];
  /** Per patch: each of its targets was replaced while loaded. */
  changed: Record<XtermPatchName, boolean>;
  /** Per patch: each of its targets was the original again after dispose. */
  restored: Record<XtermPatchName, boolean>;
  lastRows: string[];
  /** What the pane's own terminal (loadXterm) applied. */
  paneApplied: readonly XtermPatchName[];
  paneLastRow: string;
}

export async function check(): Promise<PatchReport> {
  const term = new Terminal({ cols: 100, rows: 10, scrollback: 1000, allowProposedApi: true });
  term.open(host());
  const before = targets(term);
  const patches = new XtermPatches();
  term.loadAddon(patches);
  const applied = patches.applied;
  const during = targets(term);
  await write(term, flood);
  const buffer = term.buffer.active;
  const lastRows = Array.from({ length: 3 }, (_, i) => buffer.getLine(buffer.length - 3 + i)!.translateToString(true));
  patches.dispose();
  const after = targets(term);
  const changed = {} as Record<XtermPatchName, boolean>;
  const restored = {} as Record<XtermPatchName, boolean>;
  for (const name of XTERM_PATCHES) {
    changed[name] = before[name].every((f, i) => typeof f === "function" && during[name][i] !== f);
    restored[name] = before[name].every((f, i) => after[name][i] === f);
  }
  term.dispose();

  const pane = await loadXterm("dark");
  pane.term.open(host());
  await write(pane.term, "echo\r\npatched pane");
  pane.paintNow?.();
  const paneApplied = pane.patches?.() ?? [];
  const paneBuffer = (pane.term as unknown as Terminal).buffer.active;
  const paneLastRow = paneBuffer.getLine(paneBuffer.cursorY + paneBuffer.baseY)!.translateToString(true);
  pane.term.dispose();
  return { names: XTERM_PATCHES, applied, changed, restored, lastRows, paneApplied, paneLastRow };
}
