import { describe, expect, it, vi } from "vitest";

import { afterReplay, openPane, type PaneDeps } from "./pane";
import { createSessionRegistry } from "./registry";
import { coalesceParseScrolls, paintPendingRows } from "./xterm";

describe("output held while a session re-attaches", () => {
  it.each<[string, string, string[], string[]]>([
    ["chunks the replay already ends with are dropped", "abcdef", ["de", "f", "g"], ["g"]],
    ["all of them when the replay holds them all", "abcdef", ["ef"], []],
    ["none when the replay does not end with them", "abcdef", ["x", "y"], ["x", "y"]],
    ["a fresh session keeps everything", "", ["a"], ["a"]],
  ])("%s", (_name, replay, chunks, kept) => {
    expect(afterReplay(replay, chunks)).toEqual(kept);
  });
});

describe("the echo of the user's input", () => {
  // A pane on a fake terminal and session: xterm's writes are parsed at once, and the pane's
  // immediate paints are counted.
  async function pane() {
    let output: (data: string) => unknown = () => {};
    let typed: (data: string) => void = () => {};
    const written: string[] = [];
    const sent: string[] = [];
    let paints = 0;
    let created = false;
    const term = {
      cols: 80,
      rows: 24,
      options: {},
      open: () => {},
      write: (data: string, done?: () => void) => {
        written.push(data);
        done?.();
      },
      onData: (handler: (data: string) => void) => {
        typed = handler;
        return { dispose: () => {} };
      },
      attachCustomKeyEventHandler: () => {},
      focus: () => {},
      dispose: () => {},
    };
    const controller = openPane(
      { host: document.createElement("div"), sessionPath: "terminal://local/echo", theme: "dark", onUnsupported: () => {} },
      {
        client: {
          create: async () => {
            created = true;
            return { id: "echo", pid: 1, replay: null };
          },
          write: async (_id, data) => void sent.push(data),
          resize: async () => {},
          close: async () => {},
          adopt: async () => {},
          onOutput: async (_id, handler) => ((output = handler), async () => {}),
          onExit: async () => async () => {},
        } as PaneDeps["client"],
        registry: createSessionRegistry({ read: () => null, write: () => {} }),
        agents: { get: () => undefined, markExited: () => {} },
        loadTerminal: async () => ({ term, fit: () => {}, paintNow: () => void paints++ }),
      },
    );
    await vi.waitFor(() => expect(created).toBe(true));
    const settle = () => new Promise((r) => setTimeout(r, 0));
    return {
      type: (d: string) => typed(d),
      output: async (d: string) => {
        await output(d);
        await settle();
      },
      paints: () => paints,
      sent,
      written,
      controller,
    };
  }

  it("paints the first output after a key at once, and only that one", async () => {
    const p = await pane();
    await p.output("$ ");
    expect(p.paints()).toBe(0);
    p.type("a");
    expect(p.sent).toEqual(["a"]);
    await p.output("a");
    await p.output("more");
    expect(p.written).toEqual(["$ ", "a", "more"]);
    expect(p.paints()).toBe(1);
    p.type("b");
    await p.output("b");
    expect(p.paints()).toBe(2);
    p.controller.dispose();
  });
});

describe("rendering xterm's waiting rows at once", () => {
  it.each<[string, (frames: number[], refreshed: unknown[]) => unknown, boolean, number[]]>([
    [
      "rows waiting for a frame: the frame is cancelled and the rows rendered",
      (_f, r) => ({
        _core: {
          _renderService: {
            _renderDebouncer: {
              _animationFrame: 7,
              _innerRefresh() {
                r.push(this);
              },
            },
          },
        },
      }),
      true,
      [7],
    ],
    [
      "no frame waiting: nothing",
      (_f, r) => ({ _core: { _renderService: { _renderDebouncer: { _animationFrame: undefined, _innerRefresh: () => r.push(1) } } } }),
      false,
      [],
    ],
    ["another shape of xterm: nothing", () => ({ _core: {} }), false, []],
  ])("%s", (_name, make, answer, cancelled) => {
    const frames: number[] = [];
    const refreshed: unknown[] = [];
    const cancel = vi.spyOn(window, "cancelAnimationFrame").mockImplementation((id) => void frames.push(id));
    const term = make(frames, refreshed) as { _core: { _renderService?: { _renderDebouncer?: unknown } } };
    expect(paintPendingRows(term)).toBe(answer);
    expect(frames).toEqual(cancelled);
    expect(refreshed).toEqual(answer ? [term._core._renderService!._renderDebouncer] : []);
    cancel.mockRestore();
  });
});

describe("scroll events of a parse", () => {
  // xterm's shape around its buffer's scroll event: a parse that scrolls `lines` lines
  function fakeXterm() {
    const fired: number[] = [];
    const refreshed: Array<[number, number]> = [];
    const buffers = { _onScroll: { fire: (y: number) => void fired.push(y) }, buffer: { ydisp: 0 }, rows: 24 };
    const core = {
      _bufferService: buffers,
      _inputHandler: {
        parse(lines: number) {
          for (let k = 0; k < lines; k++) buffers._onScroll.fire(++buffers.buffer.ydisp);
          return lines;
        },
      },
      refresh: (start: number, end: number) => void refreshed.push([start, end]),
    };
    return { term: { _core: core }, core, buffers, fired, refreshed };
  }

  it("go on as one event after the parse, with the rows in view to render", () => {
    const x = fakeXterm();
    expect(coalesceParseScrolls(x.term)).toBe(true);
    expect(x.core._inputHandler.parse(500)).toBe(500);
    expect(x.fired).toEqual([500]);
    expect(x.refreshed).toEqual([[0, 23]]);
    // a parse that does not scroll, and the user's own scrolling
    x.core._inputHandler.parse(0);
    x.buffers._onScroll.fire(120);
    expect(x.fired).toEqual([500, 120]);
    expect(x.refreshed).toEqual([[0, 23]]);
  });

  it("are passed on even when the parse throws", () => {
    const x = fakeXterm();
    x.core._inputHandler.parse = (lines: number) => {
      for (let k = 0; k < lines; k++) x.buffers._onScroll.fire(++x.buffers.buffer.ydisp);
      throw new Error("bad sequence");
    };
    coalesceParseScrolls(x.term);
    expect(() => x.core._inputHandler.parse(3)).toThrow("bad sequence");
    expect(x.fired).toEqual([3]);
    x.buffers._onScroll.fire(1);
    expect(x.fired).toEqual([3, 1]);
  });

  it("are left alone in another shape of xterm", () => {
    expect(coalesceParseScrolls({ _core: { _bufferService: {} } })).toBe(false);
  });
});
