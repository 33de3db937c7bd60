// Loading xterm and its add-ons on demand, and the terminal's fixed options.
import { openOutsideLink } from "@/lib/client";

import { terminalColors, type TerminalTheme } from "./theme";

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
}

export type TerminalFactory = (theme: TerminalTheme) => Promise<LoadedTerminal>;

interface ViewportInternals {
  _core?: {
    _bufferService?: { _onScroll?: { fire?: (ydisp: number) => void }; buffer?: { ydisp: number }; rows?: number };
    _inputHandler?: { parse?: (...args: unknown[]) => unknown };
    refresh?: (start: number, end: number) => void;
    _viewport?: { _sync?: (ydisp?: number) => void };
    _renderService?: {
      addRefreshCallback?: (callback: () => void) => number;
      _renderDebouncer?: { _animationFrame?: number; _innerRefresh?: () => void };
    };
  };
}

/**
 * xterm 6.0.0's viewport answers every line that scrolls (the buffer's scroll event) by sizing and
 * positioning its scrollable element at once, a layout of the scroll bar per line: most of a
 * second of a 100 MB flood. This moves that call to the next frame, once per frame, where it reads
 * the position then (a user scrolled up stays there; after a flood the scroll bar ends at the
 * last line). Calls with a position, and the viewport's own queued ones, run as before. Reaches
 * into xterm's private shape, pinned at 6.0.0: answers false, changing nothing, when that shape is
 * not there. Call after `open`.
 */
export function deferViewportSync(term: unknown): boolean {
  const core = (term as ViewportInternals)._core;
  const viewport = core?._viewport;
  const render = core?._renderService;
  const sync = viewport?._sync;
  const addRefreshCallback = render?.addRefreshCallback;
  if (!viewport || !render || typeof sync !== "function" || typeof addRefreshCallback !== "function") return false;
  let queued = false;
  viewport._sync = function (this: unknown, ...args: [number?]) {
    if (args.length > 0) return sync.apply(viewport, args);
    if (queued) return;
    queued = true;
    addRefreshCallback.call(render, () => {
      queued = false;
      sync.call(viewport);
    });
  };
  return true;
}

/**
 * xterm 6.0.0 answers every line that scrolls while it parses with its buffer's scroll event, and
 * passing that event on costs a third or more of its parsing in a flood (a 20 MB flood of
 * 100-character lines: about 600 ms against 370 without it). This passes on one scroll event
 * after each parse in which lines scrolled, with the position then, and asks for the rows in
 * view to be rendered (the scroll events would have marked them all). Scrolling outside a parse
 * (the user's) is as before. Reaches into xterm's private shape, pinned at 6.0.0: answers false,
 * changing nothing, when that shape is not there.
 */
export function coalesceParseScrolls(term: unknown): boolean {
  const core = (term as ViewportInternals)._core;
  const buffers = core?._bufferService;
  const emitter = buffers?._onScroll;
  const input = core?._inputHandler;
  const fire = emitter?.fire;
  const parse = input?.parse;
  const refresh = core?.refresh;
  if (!core || !buffers || !emitter || !input || typeof fire !== "function" || typeof parse !== "function" || typeof refresh !== "function")
    return false;
  let parsing = false;
  let scrolled = false;
  emitter.fire = function (this: unknown, ydisp: number) {
    if (parsing) {
      scrolled = true;
      return;
    }
    fire.call(emitter, ydisp);
  };
  input.parse = function (this: unknown, ...args: unknown[]) {
    parsing = true;
    try {
      return parse.apply(input, args);
    } finally {
      parsing = false;
      if (scrolled) {
        scrolled = false;
        fire.call(emitter, buffers.buffer?.ydisp ?? 0);
        refresh.call(core, 0, (buffers.rows ?? 1) - 1);
      }
    }
  };
  return true;
}

/**
 * xterm renders changed rows in an animation frame, and the web view runs those at its display's
 * beat: an echo that arrives just after a frame waits for the next one, and on this web view a
 * change made outside a frame is painted sooner than one made in the next (about 5 ms from the
 * change against about 13 at the median). This renders the rows xterm has waiting for the next
 * frame at once, in place of that frame (it is cancelled); nothing when none are waiting (a
 * hidden terminal, synchronized output). Reaches into xterm's private shape, pinned at 6.0.0:
 * answers false, changing nothing, when that shape is not there.
 */
export function paintPendingRows(term: unknown): boolean {
  const debouncer = (term as ViewportInternals)._core?._renderService?._renderDebouncer;
  const frame = debouncer?._animationFrame;
  const refresh = debouncer?._innerRefresh;
  if (!debouncer || frame === undefined || typeof refresh !== "function") return false;
  cancelAnimationFrame(frame);
  refresh.call(debouncer);
  return true;
}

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
  const open = term.open.bind(term);
  term.open = (host) => {
    open(host);
    deferViewportSync(term);
    coalesceParseScrolls(term);
  };
  return {
    term: term as unknown as PaneTerminal,
    fit: () => fit.fit(),
    paintNow: () => void paintPendingRows(term),
  };
};
