// xterm's flood patches, behind one add-on. The pane's xterm is pinned at 6.0.0, and five places
// of its private shape are reached into for floods of output: the viewport's scroll work once per
// frame, the buffer's scroll events once per parse, runs of printable ASCII written straight into
// a line's cells, a scrolled-out line reused without new objects, and a key's echo rendered at
// once. Each is applied only where its target has the shape it was written for, and does nothing
// otherwise; `XtermPatches` reports which applied (a page test checks that all do on the real
// terminal, so an xterm upgrade that moves one fails there) and restores what it changed when
// disposed.

/** The five patches, by name. */
export const XTERM_PATCHES = ["viewportSync", "parseScrolls", "asciiRuns", "scrolledLines", "pendingRows"] as const;
export type XtermPatchName = (typeof XTERM_PATCHES)[number];

type Restore = () => void;

const once = (fn: Restore): Restore => {
  let done = false;
  return () => {
    if (done) return;
    done = true;
    fn();
  };
};

/**
 * Sets `obj[key]` to `value`; the answer puts back what was there: the object's own property as it
 * was, or none (the prototype's shows again). Nothing is put back over a later override.
 */
function override<T extends object, K extends keyof T>(obj: T, key: K, value: T[K]): Restore {
  const own = Object.getOwnPropertyDescriptor(obj, key);
  obj[key] = value;
  return once(() => {
    if (obj[key] !== value) return;
    if (own) Object.defineProperty(obj, key, own);
    else delete obj[key];
  });
}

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
 * into xterm's private shape, pinned at 6.0.0: answers null, changing nothing, when that shape is
 * not there. Call after `open`.
 */
function patchViewportSync(term: unknown): Restore | null {
  const core = (term as ViewportInternals)._core;
  const viewport = core?._viewport;
  const render = core?._renderService;
  const sync = viewport?._sync;
  const addRefreshCallback = render?.addRefreshCallback;
  if (!viewport || !render || typeof sync !== "function" || typeof addRefreshCallback !== "function") return null;
  let queued = false;
  return override(viewport, "_sync", function (this: unknown, ...args: [number?]) {
    if (args.length > 0) return sync.apply(viewport, args);
    if (queued) return;
    queued = true;
    addRefreshCallback.call(render, () => {
      queued = false;
      sync.call(viewport);
    });
  });
}

export const deferViewportSync = (term: unknown): boolean => patchViewportSync(term) !== null;

/**
 * xterm 6.0.0 answers every line that scrolls while it parses with its buffer's scroll event, and
 * passing that event on costs a third or more of its parsing in a flood (a 20 MB flood of
 * 100-character lines: about 600 ms against 370 without it). This passes on one scroll event
 * after each parse in which lines scrolled, with the position then, and asks for the rows in
 * view to be rendered (the scroll events would have marked them all). Scrolling outside a parse
 * (the user's) is as before. Reaches into xterm's private shape, pinned at 6.0.0: answers null,
 * changing nothing, when that shape is not there.
 */
function patchParseScrolls(term: unknown): Restore | null {
  const core = (term as ViewportInternals)._core;
  const buffers = core?._bufferService;
  const emitter = buffers?._onScroll;
  const input = core?._inputHandler;
  const fire = emitter?.fire;
  const parse = input?.parse;
  const refresh = core?.refresh;
  if (!core || !buffers || !emitter || !input || typeof fire !== "function" || typeof parse !== "function" || typeof refresh !== "function")
    return null;
  let parsing = false;
  let scrolled = false;
  const restoreFire = override(emitter, "fire", function (this: unknown, ydisp: number) {
    if (parsing) {
      scrolled = true;
      return;
    }
    fire.call(emitter, ydisp);
  });
  const restoreParse = override(input, "parse", function (this: unknown, ...args: unknown[]) {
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
  });
  return () => {
    restoreParse();
    restoreFire();
  };
}

export const coalesceParseScrolls = (term: unknown): boolean => patchParseScrolls(term) !== null;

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

/** Whether xterm's render debouncer has the shape `paintPendingRows` reaches into (its frame field and inner refresh). */
function hasPendingRows(term: unknown): boolean {
  const debouncer = (term as ViewportInternals)._core?._renderService?._renderDebouncer;
  return debouncer != null && "_animationFrame" in debouncer && typeof debouncer._innerRefresh === "function";
}

interface PrintInternals {
  _core?: {
    _inputHandler?: {
      print?: (data: Uint32Array, start: number, end: number) => void;
      _activeBuffer?: { x: number; y: number; ybase: number; lines: { get(i: number): PrintRow | undefined } };
      _bufferService?: { cols: number };
      _charsetService?: { charset?: unknown };
      _coreService?: { decPrivateModes: { wraparound: boolean }; modes: { insertMode: boolean } };
      _optionsService?: { rawOptions: { screenReaderMode?: boolean } };
      _unicodeService?: { activeVersion: string; charProperties(code: number, preceding: number): number; wcwidth(code: number): number };
      _parser?: { precedingJoinState: number };
      _dirtyRowTracker?: { markDirty(y: number): void };
      _curAttrData?: { fg: number; bg: number; extended?: { urlId?: number } };
    };
  };
}

interface PrintRow {
  _data?: unknown;
  getWidth(x: number): number;
  hasContent(x: number): number;
  setCellFromCodepoint(x: number, code: number, width: number, attrs: unknown): void;
}

// xterm 6.0.0's cell layout: a cell's first number holds the width from this bit on; a background
// with this flag has attributes kept beside the cells.
const WIDTH_ONE = 1 << 22;
const BG_HAS_EXTENDED = 0x10000000;

/**
 * xterm 6.0.0 prints a character at a time through its general path (character sets, width and
 * joining, links, wrapping, insert mode, wide characters): half of its parsing time in a flood of
 * plain text. This writes runs of printable ASCII that fit on the cursor's line straight into the
 * line's cells, as that path would with a width of one and nothing to join; everything else, and
 * the character that wraps, goes through xterm's own print. Only while no character set, insert
 * mode, screen reader mode or hyperlink is in force, and with xterm's own Unicode 6 or 11 widths.
 * Reaches into xterm's private shape, pinned at 6.0.0: answers null, changing nothing, when that
 * shape is not there.
 */
function patchAsciiRuns(term: unknown): Restore | null {
  const input = (term as PrintInternals)._core?._inputHandler;
  const print = input?.print;
  if (
    !input ||
    typeof print !== "function" ||
    !input._activeBuffer ||
    !input._bufferService ||
    !input._charsetService ||
    !input._coreService ||
    !input._optionsService ||
    !input._unicodeService ||
    !input._parser ||
    !input._dirtyRowTracker ||
    !input._curAttrData?.extended
  )
    return null;
  const buffers = input._bufferService;
  const unicode = input._unicodeService;
  const parser = input._parser;
  const dirty = input._dirtyRowTracker;
  // what xterm's print leaves as the joining state after a printable ASCII character, per version
  const asciiStates = new Map<string, number | null>();
  const asciiState = (): number | null => {
    const version = unicode.activeVersion;
    let state = asciiStates.get(version);
    if (state === undefined) {
      state = null;
      if (version === "6" || version === "11") {
        const first = unicode.charProperties(0x20, 0);
        let same = true;
        for (let c = 0x20; c < 0x7f && same; c++) same = unicode.wcwidth(c) === 1 && unicode.charProperties(c, 0) === first;
        if (same) state = first;
      }
      asciiStates.set(version, state);
    }
    return state;
  };
  const plain = (code: number) => code >= 0x20 && code < 0x7f;
  return override(input, "print", function (data: Uint32Array, start: number, end: number) {
    const state = asciiState();
    const core = input._coreService!;
    if (
      state === null ||
      input._charsetService!.charset ||
      core.modes.insertMode ||
      input._optionsService!.rawOptions.screenReaderMode ||
      input._curAttrData!.extended!.urlId
    ) {
      print.call(input, data, start, end);
      return;
    }
    const attrs = input._curAttrData!;
    const cols = buffers.cols;
    let pos = start;
    while (pos < end) {
      if (!plain(data[pos])) {
        let run = pos + 1;
        while (run < end && !plain(data[run])) run++;
        print.call(input, data, pos, run);
        pos = run;
        continue;
      }
      const buffer = input._activeBuffer!;
      let x = buffer.x;
      const row = x < cols ? buffer.lines.get(buffer.ybase + buffer.y) : undefined;
      if (!row) {
        // at the right margin: xterm's print wraps (or stays, without autowrap)
        print.call(input, data, pos, pos + 1);
        pos++;
        continue;
      }
      dirty.markDirty(buffer.y);
      // as xterm's print begins: the second half of a wide character is overwritten, so it goes
      if (pos === start && x && row.getWidth(x - 1) === 2) row.setCellFromCodepoint(x - 1, 0, 1, attrs);
      const cells = row._data;
      if (cells instanceof Uint32Array && !(attrs.bg & BG_HAS_EXTENDED)) {
        // a cell is three numbers: the character with its width above bit 22, and the colours
        const { fg, bg } = attrs;
        let code = 0;
        for (let at = x * 3; pos < end && x < cols && (code = data[pos]) >= 0x20 && code < 0x7f; pos++, x++, at += 3) {
          cells[at] = code | WIDTH_ONE;
          cells[at + 1] = fg;
          cells[at + 2] = bg;
        }
      } else {
        let code = 0;
        for (; pos < end && x < cols && (code = data[pos]) >= 0x20 && code < 0x7f; pos++) row.setCellFromCodepoint(x++, code, 1, attrs);
      }
      buffer.x = x;
      // the first half of a wide character was overwritten: its second half goes
      if (x < cols && row.getWidth(x) === 0 && !row.hasContent(x)) row.setCellFromCodepoint(x, 0, 1, attrs);
      parser.precedingJoinState = state;
    }
  });
}

export const printAsciiRuns = (term: unknown): boolean => patchAsciiRuns(term) !== null;

interface LineInternals {
  length: number;
  isWrapped: boolean;
  _data: Uint32Array;
  _combined: object;
  _extendedAttrs: object;
  copyFrom(line: LineInternals): void;
}

const isEmpty = (o: object) => {
  for (const _ in o) return false;
  return true;
};

// xterm's line class is shared by every terminal of the page: patched while any terminal uses it.
const patchedLines = new WeakMap<object, { users: number; restore: Restore }>();

/**
 * A line that scrolls out of a full buffer is reused for the new line at the bottom, and xterm
 * 6.0.0 copies the blank line into it with two new objects for the line's combined characters and
 * extended attributes: two objects for the collector per line, a million per 100 MB of output.
 * Where the blank line has neither (as it always has) and the reused line's own are empty, the
 * cells are copied and the line keeps its objects. Patches xterm's line class (shared by every
 * terminal of the page), pinned at 6.0.0: answers null, changing nothing, when its shape is not
 * there.
 */
function patchScrolledLines(term: unknown): Restore | null {
  const buffer = (term as { _core?: { _bufferService?: { buffer?: { lines?: { get(i: number): unknown } } } } })._core?._bufferService?.buffer;
  const line = buffer?.lines?.get(0) as LineInternals | undefined;
  if (
    !line ||
    !(line._data instanceof Uint32Array) ||
    typeof line._combined !== "object" ||
    typeof line._extendedAttrs !== "object" ||
    typeof line.copyFrom !== "function"
  )
    return null;
  const proto = Object.getPrototypeOf(line) as LineInternals;
  const release = () => {
    const patched = patchedLines.get(proto);
    if (!patched || --patched.users > 0) return;
    patchedLines.delete(proto);
    patched.restore();
  };
  const patched = patchedLines.get(proto);
  if (patched) {
    patched.users++;
    return once(release);
  }
  const copyFrom = proto.copyFrom;
  const restore = override(proto, "copyFrom", function (this: LineInternals, from: LineInternals) {
    if (
      this.length !== from.length ||
      !(from._data instanceof Uint32Array) ||
      !isEmpty(from._combined) ||
      !isEmpty(from._extendedAttrs) ||
      !isEmpty(this._combined) ||
      !isEmpty(this._extendedAttrs)
    ) {
      copyFrom.call(this, from);
      return;
    }
    this._data.set(from._data);
    this.isWrapped = from.isWrapped;
  });
  patchedLines.set(proto, { users: 1, restore });
  return once(release);
}

export const reuseScrolledLines = (term: unknown): boolean => patchScrolledLines(term) !== null;


/** The part of xterm's add-on interface the patches implement (`terminal.loadAddon(patches)`). */
export interface TerminalAddon {
  activate(terminal: unknown): void;
  dispose(): void;
}

/**
 * The five patches as one xterm add-on. Load it after the terminal is open (the viewport and the
 * renderer exist from then on): `applied` then names the patches whose target had its shape,
 * `paintNow` renders the rows waiting for the next frame, and `dispose` (also xterm's own, when
 * the terminal is disposed) restores everything the patches changed.
 */
export class XtermPatches implements TerminalAddon {
  private term: unknown = null;
  private restores: Restore[] = [];
  private names: XtermPatchName[] = [];

  activate(terminal: unknown): void {
    // not `this.dispose()`: xterm replaces that with its own, which would unload the add-on
    this.restore();
    this.term = terminal;
    const patches: Array<[XtermPatchName, (term: unknown) => Restore | null]> = [
      ["viewportSync", patchViewportSync],
      ["parseScrolls", patchParseScrolls],
      ["asciiRuns", patchAsciiRuns],
      ["scrolledLines", patchScrolledLines],
    ];
    for (const [name, patch] of patches) {
      const restore = patch(terminal);
      if (!restore) continue;
      this.restores.push(restore);
      this.names.push(name);
    }
    if (hasPendingRows(terminal)) this.names.push("pendingRows");
  }

  /** The patches that applied, in the order of `XTERM_PATCHES`. */
  get applied(): readonly XtermPatchName[] {
    return XTERM_PATCHES.filter((n) => this.names.includes(n));
  }

  /** Renders now the rows xterm would render in the next frame; false when it had none or the shape is not there. */
  paintNow(): boolean {
    return this.names.includes("pendingRows") && paintPendingRows(this.term);
  }

  dispose(): void {
    this.restore();
  }

  private restore(): void {
    const restores = this.restores.reverse();
    this.restores = [];
    this.names = [];
    this.term = null;
    for (const restore of restores) restore();
  }
}
