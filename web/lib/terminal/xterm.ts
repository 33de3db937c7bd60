// Loading xterm and its add-ons on demand, and the terminal's fixed options.
import { openOutsideLink } from "@/lib/client";

import { terminalColors, type TerminalTheme } from "./theme";
import { XtermPatches, type XtermPatchName } from "./xtermPatches";

export {
  coalesceParseScrolls,
  deferViewportSync,
  paintPendingRows,
  printAsciiRuns,
  reuseScrolledLines,
  XTERM_PATCHES,
  XtermPatches,
  type XtermPatchName,
} from "./xtermPatches";

/** Latin in DejaVu Sans Mono, Hangul and kana in Noto Sans Mono CJK KR, both on every Linux desktop we support. */
export const TERMINAL_FONT_FAMILY = '"DejaVu Sans Mono", "Noto Sans Mono CJK KR", monospace';
export const TERMINAL_FONT_SIZE = 13;

/** The part of xterm's terminal the pane uses. */
export interface PaneTerminal {
  cols: number;
  rows: number;
  textarea?: HTMLTextAreaElement;
  options: { theme?: unknown };
  open(host: HTMLElement): void;
  write(data: string, done?: () => void): void;
  onData(handler: (data: string) => void): { dispose(): void };
  attachCustomKeyEventHandler(handler: (e: KeyboardEvent) => boolean): void;
  focus(): void;
  dispose(): void;
}

export interface LoadedTerminal {
  term: PaneTerminal;
  fit(): void;
  /** Renders now the rows xterm would render in the next frame (see `paintPendingRows`). */
  paintNow?(): void;
  /** The flood patches that applied once the terminal was opened. */
  patches?(): readonly XtermPatchName[];
}

export type TerminalFactory = (theme: TerminalTheme) => Promise<LoadedTerminal>;

/** xterm with the fit, web-links (through the link opener) and Unicode 11 add-ons. */
export const loadXterm: TerminalFactory = async (theme) => {
  const [{ Terminal }, { FitAddon }, { WebLinksAddon }, { Unicode11Addon }] = await Promise.all([
    import("@xterm/xterm"),
    import("@xterm/addon-fit"),
    import("@xterm/addon-web-links"),
    import("@xterm/addon-unicode11"),
  ]);
  const term = new Terminal({
    cursorBlink: true,
    allowProposedApi: true,
    fontFamily: TERMINAL_FONT_FAMILY,
    fontSize: TERMINAL_FONT_SIZE,
    theme: terminalColors(theme),
  });
  const fit = new FitAddon();
  term.loadAddon(fit);
  term.loadAddon(new WebLinksAddon((_event, uri) => void openOutsideLink(uri)));
  term.loadAddon(new Unicode11Addon());
  term.unicode.activeVersion = "11";
  // the flood patches reach into the viewport and renderer, which exist once the terminal is open
  const patches = new XtermPatches();
  const open = term.open.bind(term);
  term.open = (host) => {
    open(host);
    term.loadAddon(patches);
  };
  return {
    term: term as unknown as PaneTerminal,
    fit: () => fit.fit(),
    paintNow: () => void patches.paintNow(),
    patches: () => patches.applied,
  };
};
