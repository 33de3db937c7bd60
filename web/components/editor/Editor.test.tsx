import { act, createRef } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { Editor, type EditorHandle, type EditorMeta } from "./Editor";

// The bridge's "answers again" signal, fired by the tests.
const reachable = vi.hoisted(() => new Set<() => void>());
vi.mock("@/lib/client", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/lib/client")>()),
  onBridgeReachable: (listener: () => void) => {
    reachable.add(listener);
    return () => void reachable.delete(listener);
  },
}));

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
// What jsdom lacks of the page that the editor's UI library asks for.
window.matchMedia ??= (query: string) =>
  ({
    matches: false,
    media: query,
    addEventListener() {},
    removeEventListener() {},
    addListener() {},
    removeListener() {},
  }) as unknown as MediaQueryList;
globalThis.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
} as unknown as typeof ResizeObserver;

const meta: EditorMeta = { id: "n1", title: "Plan", created: "2026-01-01T00:00:00.000Z", updated: "2026-01-01T00:00:00.000Z" };
let root: Root | null = null;
let host: HTMLElement;

type Saved = [EditorMeta, unknown[], string];

async function mount(props: Partial<React.ComponentProps<typeof Editor>> = {}) {
  const onSave = vi.fn<(...args: Saved) => void>();
  const onDirtyChange = vi.fn();
  const ref = createRef<EditorHandle>();
  host = document.createElement("div");
  document.body.append(host);
  root = createRoot(host);
  await act(async () => root!.render(<Editor ref={ref} meta={meta} onSave={onSave} onDirtyChange={onDirtyChange} {...props} />));
  await act(async () => vi.advanceTimersByTime(1)); // the initial Markdown's replacement settles
  return { onSave, onDirtyChange, ref };
}

/** Types text at the end of the document's last text block through the editing view, as a keystroke would. */
async function type(text: string) {
  type View = {
    state: { doc: { descendants: (f: (node: { isTextblock: boolean; nodeSize: number }, pos: number) => void) => void } };
    commands: { insertContentAt: (pos: number, text: string) => void };
  };
  const dom = host.querySelector(".ProseMirror") as HTMLElement & { editor?: View };
  expect(dom?.getAttribute("contenteditable")).toBe("true");
  await act(async () => {
    let end = 0;
    dom.editor!.state.doc.descendants((node, pos) => {
      if (node.isTextblock) end = pos + node.nodeSize - 1;
    });
    dom.editor!.commands.insertContentAt(end, text);
  });
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  act(() => root?.unmount());
  root = null;
  document.body.innerHTML = "";
  vi.useRealTimers();
});

describe("autosave", () => {
  it("loading the Markdown is not a change; typing saves 700 ms after the last keystroke", async () => {
    const { onSave, onDirtyChange } = await mount({ initialMarkdown: "Hello" });
    await act(async () => vi.advanceTimersByTime(2000));
    expect(onSave).not.toHaveBeenCalled();
    expect(onDirtyChange).not.toHaveBeenCalled();

    await type(" world");
    await act(async () => vi.advanceTimersByTime(600));
    await type("!");
    await act(async () => vi.advanceTimersByTime(600));
    expect(onSave).not.toHaveBeenCalled();
    await act(async () => vi.advanceTimersByTime(100));
    expect(onSave).toHaveBeenCalledTimes(1);
    expect(onSave.mock.calls[0][2].trim()).toBe("Hello world!");
    expect(onSave.mock.calls[0][0]).toEqual(meta);
    expect(onDirtyChange.mock.calls.map((c) => c[0])).toEqual([true, true, false]);
  });

  it("unmounting within 700 ms of a keystroke saves it (a tab closed, another note shown)", async () => {
    const { onSave } = await mount({ initialMarkdown: "Hello" });
    await type(" there");
    await act(async () => vi.advanceTimersByTime(300));
    act(() => root!.unmount());
    root = null;
    expect(onSave).toHaveBeenCalledTimes(1);
    expect(onSave.mock.calls[0][2].trim()).toBe("Hello there");
  });

  it("leaving the page saves the pending change once; unmounting with nothing pending saves nothing", async () => {
    const { onSave } = await mount({ initialMarkdown: "Hello" });
    await type("?");
    await act(async () => void window.dispatchEvent(new Event("pagehide")));
    expect(onSave).toHaveBeenCalledTimes(1);
    await act(async () => void window.dispatchEvent(new Event("beforeunload")));
    await act(async () => vi.advanceTimersByTime(2000));
    act(() => root!.unmount());
    root = null;
    expect(onSave).toHaveBeenCalledTimes(1);
    expect(onSave.mock.calls[0][2].trim()).toBe("Hello?");
  });

  it("flush saves at once and cancels the timer", async () => {
    const { onSave, ref } = await mount({ initialMarkdown: "A" });
    await type("B");
    await act(async () => ref.current!.flush());
    expect(onSave).toHaveBeenCalledTimes(1);
    await act(async () => vi.advanceTimersByTime(2000));
    expect(onSave).toHaveBeenCalledTimes(1);
    expect(ref.current!.getMarkdown().trim()).toBe("AB");
  });
});

describe("a save that fails", () => {
  const ENOSPC = new Error("bridge 500: No space left on device (os error 28)");

  it("keeps the change unsaved, reports the failure, keeps the text and tries again after 1 s", async () => {
    const onSaveError = vi.fn();
    const keepUnsaved = vi.fn();
    const { onSave, onDirtyChange } = await mount({ initialMarkdown: "Hello", onSaveError, keepUnsaved });
    onSave.mockRejectedValueOnce(ENOSPC);
    await type(" typed");
    await act(async () => vi.advanceTimersByTime(700));
    expect(onSave).toHaveBeenCalledTimes(1);
    expect(onSaveError).toHaveBeenLastCalledWith(ENOSPC);
    expect(keepUnsaved.mock.calls.map((c) => c[0].trim())).toEqual(["Hello typed"]);
    expect(onDirtyChange).not.toHaveBeenCalledWith(false);

    await act(async () => vi.advanceTimersByTime(999));
    expect(onSave).toHaveBeenCalledTimes(1);
    await act(async () => vi.advanceTimersByTime(1));
    expect(onSave).toHaveBeenCalledTimes(2);
    expect(onSave.mock.calls[1][2].trim()).toBe("Hello typed");
    expect(onSaveError).toHaveBeenLastCalledWith(null);
    expect(onDirtyChange).toHaveBeenLastCalledWith(false);
  });

  it.each([
    ["the window regains the focus", () => window.dispatchEvent(new Event("focus"))],
    ["the network returns", () => window.dispatchEvent(new Event("online"))],
    ["the page shows again", () => document.dispatchEvent(new Event("visibilitychange"))],
    ["the bridge answers again", () => reachable.forEach((l) => l())],
  ])("is tried again at once when %s", async (_when, trigger) => {
    const { onSave } = await mount({ initialMarkdown: "Hello" });
    onSave.mockRejectedValueOnce(ENOSPC);
    await type("!");
    await act(async () => vi.advanceTimersByTime(700));
    expect(onSave).toHaveBeenCalledTimes(1);
    await act(async () => void trigger());
    expect(onSave).toHaveBeenCalledTimes(2);
    // saved: the same signal saves nothing more
    await act(async () => void trigger());
    expect(onSave).toHaveBeenCalledTimes(2);
  });

  it("leaving the page asks only once a save failed; going away keeps the text for the host", async () => {
    const keepUnsaved = vi.fn();
    const { onSave } = await mount({ initialMarkdown: "Hello", keepUnsaved });
    const leave = () => {
      const e = new Event("beforeunload", { cancelable: true });
      window.dispatchEvent(e);
      return e.defaultPrevented;
    };
    await type("?");
    let asked = true;
    await act(async () => void (asked = leave())); // only waiting for its save: saved as the page goes, no question
    expect(asked).toBe(false);
    expect(onSave).toHaveBeenCalledTimes(1);

    onSave.mockRejectedValue(ENOSPC);
    await type("!");
    await act(async () => vi.advanceTimersByTime(700));
    keepUnsaved.mockClear();
    await act(async () => void (asked = leave()));
    expect(asked).toBe(true);
    expect(keepUnsaved.mock.calls.at(-1)![0].trim()).toBe("Hello?!");
    keepUnsaved.mockClear();
    act(() => root!.unmount());
    root = null;
    await act(async () => vi.advanceTimersByTime(60_000));
    expect(keepUnsaved.mock.calls.at(-1)![0].trim()).toBe("Hello?!");
    // the editor is gone: no more attempts after the one made as it went
    expect(onSave).toHaveBeenCalledTimes(4);
  });

  it("typing held back is not saved, but kept when the editor goes away; typing on saves it", async () => {
    const keepUnsaved = vi.fn();
    const { onSave, ref } = await mount({ initialMarkdown: "Hello", keepUnsaved });
    await type(" mine");
    act(() => ref.current!.holdPending());
    await act(async () => vi.advanceTimersByTime(2000));
    expect(onSave).not.toHaveBeenCalled();
    await type("!");
    await act(async () => vi.advanceTimersByTime(700));
    expect(onSave.mock.calls.map((c) => c[2].trim())).toEqual(["Hello mine!"]);

    await type("?");
    act(() => ref.current!.holdPending());
    act(() => root!.unmount());
    root = null;
    expect(onSave).toHaveBeenCalledTimes(1);
    expect(keepUnsaved.mock.calls.at(-1)![0].trim()).toBe("Hello mine!?");
  });

  it("restored content that the file does not hold is saved as a change", async () => {
    const { onSave, onDirtyChange } = await mount({ initialMarkdown: "Restored text", startChanged: true });
    expect(onDirtyChange).toHaveBeenCalledWith(true);
    await act(async () => vi.advanceTimersByTime(700));
    expect(onSave.mock.calls.map((c) => c[2].trim())).toEqual(["Restored text"]);
  });
});

describe("title", () => {
  it("a body starting with the title heading hides the title field", async () => {
    await mount({ initialMarkdown: "# plan\n\nBody" });
    expect(host.querySelector(".orv-editor")!.className).toContain("orv-editor--title-in-body");
    expect(host.querySelector(".orv-editor__title")).toBeNull();
  });

  it("a refused rename restores the committed title; an accepted one marks the note clean", async () => {
    const onRenameTitle = vi.fn().mockResolvedValueOnce(false).mockResolvedValueOnce(true);
    const { onDirtyChange } = await mount({ initialMarkdown: "Body", onRenameTitle });
    const input = host.querySelector<HTMLInputElement>(".orv-editor__title")!;
    expect(input.getAttribute("aria-label")).toBe("Note title");
    const rename = async (value: string) => {
      await act(async () => {
        const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
        setter.call(input, value);
        input.dispatchEvent(new Event("input", { bubbles: true }));
      });
      await act(async () => {
        input.focus();
        input.blur();
      });
    };
    await rename("Other");
    expect(onRenameTitle.mock.calls[0][0]).toBe("Other");
    expect(onRenameTitle.mock.calls[0][1].title).toBe("Other");
    expect(input.value).toBe("Plan");
    await rename("Better");
    expect(input.value).toBe("Better");
    expect(onDirtyChange.mock.calls.at(-1)?.[0]).toBe(false);
  });
});

describe("callouts in Markdown", () => {
  it("a marked block quote becomes a callout and is written back as one", async () => {
    const { ref } = await mount({ initialMarkdown: "> [!warning] ⚠️ Careful now\n\n> [!bogus] plain\n\n> [!tip] A1 keeps" });
    const asides = [...host.querySelectorAll<HTMLElement>("aside.orv-callout")];
    expect(asides.map((a) => a.dataset.variant)).toEqual(["warning", "note", "tip"]);
    expect(asides.map((a) => a.querySelector(".orv-callout__icon")!.textContent)).toEqual(["⚠️", "📝", "💡"]);
    expect(asides.map((a) => a.querySelector(".orv-callout__body")!.textContent)).toEqual(["Careful now", "plain", "A1 keeps"]);
    // unchanged, each is written as it stood
    expect(ref.current!.getMarkdown()).toBe("> [!warning] ⚠️ Careful now\n\n> [!bogus] plain\n\n> [!tip] A1 keeps");
    // the icon button cycles the variant and clears the emoji
    await act(async () => void asides[0].querySelector<HTMLButtonElement>(".orv-callout__icon")!.click());
    const first = host.querySelector<HTMLElement>("aside.orv-callout")!;
    expect([first.dataset.variant, first.querySelector(".orv-callout__icon")!.textContent]).toEqual(["danger", "🛑"]);
    // the changed one is written as a marked block quote, the others as they stood
    expect(ref.current!.getMarkdown()).toMatch(/^> \\?\[!danger\\?]\s*\n>\s*\n> Careful now\n\n> \[!bogus\] plain\n\n> \[!tip\] A1 keeps$/);
  });
});

describe("raw source blocks", () => {
  it("show a construct the blocks cannot hold as its source, edited as text and written as typed", async () => {
    const html = '<div align="center">\n  <b>hi</b>\n</div>';
    const { ref } = await mount({ initialMarkdown: `Intro\n\n${html}\n\nOutro\n` });
    const raw = host.querySelector<HTMLElement>(".orv-raw")!;
    expect(raw.querySelector(".orv-raw__source")!.textContent).toBe(html);
    await act(async () => raw.querySelector<HTMLButtonElement>(".orv-raw__edit")!.click());
    const input = raw.querySelector<HTMLTextAreaElement>(".orv-raw__input")!;
    expect(input.value).toBe(html);
    // Each change is the block's at once, and the field stays what is being typed in.
    for (const value of [html.replace("hi", "hel"), html.replace("hi", "hello")]) {
      await act(async () => {
        input.value = value;
        input.dispatchEvent(new Event("input", { bubbles: true }));
      });
    }
    expect(host.querySelector(".orv-raw__input")).toBe(input);
    expect(ref.current!.getMarkdown()).toBe(`Intro\n\n${html.replace("hi", "hello")}\n\nOutro\n`);
    await act(async () => raw.querySelector<HTMLButtonElement>(".orv-raw__edit")!.click());
    expect(raw.querySelector(".orv-raw__source")!.textContent).toBe(html.replace("hi", "hello"));
    expect(raw.querySelector(".orv-raw__input")).toBeNull();
  });
  it("show a long source in parts of its lines, with the same text", async () => {
    const html = `<table>\n${Array.from({ length: 90 }, (_, i) => `  <tr><td>${i}</td></tr>`).join("\n")}\n</table>`;
    const { ref } = await mount({ initialMarkdown: `${html}\n` });
    const shown = host.querySelector<HTMLElement>(".orv-raw__source")!;
    expect(shown.querySelectorAll(".orv-raw__part")).toHaveLength(3);
    expect(shown.textContent).toBe(html);
    expect(ref.current!.getMarkdown()).toBe(`${html}\n`);
  });
});

describe("image blocks", () => {
  async function imageSrc(markdown: string, resolveFileSrc: (note: string, url: string) => Promise<{ base64: string; mime: string } | null>) {
    await mount({ initialMarkdown: markdown, relPath: "Docs/n.md", resolveFileSrc });
    vi.useRealTimers();
    for (let i = 0; i < 50 && !host.querySelector("img")?.getAttribute("src"); i++) await act(() => new Promise((r) => setTimeout(r, 10)));
    return host.querySelector("img")?.getAttribute("src") ?? null;
  }
  const made: string[] = [];
  beforeEach(() => {
    made.length = 0;
    URL.createObjectURL = ((blob: Blob) => {
      made.push(blob.type);
      return `blob:fake/${made.length}`;
    }) as typeof URL.createObjectURL;
    URL.revokeObjectURL = () => {};
  });

  it("a workspace-relative image is resolved through the host into an object URL", async () => {
    const resolveFileSrc = vi.fn(async () => ({ base64: "iVBORw==", mime: "image/png" }));
    expect(await imageSrc("![a](img/a.png)", resolveFileSrc)).toBe("blob:fake/1");
    expect(resolveFileSrc).toHaveBeenCalledWith("Docs/n.md", "img/a.png");
    expect(made).toEqual(["image/png"]);
  });

  it("in the desktop web view a file: address is never loaded itself", async () => {
    const { installFakeShell } = await import("@/lib/client/testing");
    const shell = installFakeShell();
    try {
      const found = vi.fn(async () => ({ base64: "iVBORw==", mime: "image/png" }));
      expect(await imageSrc("![a](file:///home/u/ws/a.png)", found)).toBe("blob:fake/1");
      expect(found).toHaveBeenCalledWith("Docs/n.md", "file:///home/u/ws/a.png");
      act(() => root?.unmount());
      root = null;
      document.body.innerHTML = "";
      vi.useFakeTimers();
      const src = await imageSrc("![a](file:///etc/a.png)", async () => null);
      expect(src ?? "").not.toMatch(/^file:/i);
    } finally {
      shell.uninstall();
    }
  });
});
