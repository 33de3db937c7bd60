import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const data = vi.hoisted(() => ({
  files: new Map<string, { base64: string; mime: string }>(),
  previews: new Map<string, string | null>(),
  notes: new Map<string, { body: string; secret?: boolean }>(),
  saveNote: vi.fn(async () => {}),
  writeTextFile: vi.fn(async () => {}),
}));
vi.mock("@/lib/workspace/data", async (original) => ({
  ...(await original<object>()),
  useFileData: (_root: string, relPath: string) => {
    const file = data.files.get(relPath);
    return { data: file, isPending: relPath !== "" && !file, isError: false };
  },
  usePreviewUrl: (_root: string, relPath: string) => ({ data: relPath ? (data.previews.get(relPath) ?? null) : undefined }),
  useNote: (_root: string, relPath: string) => {
    const n = data.notes.get(relPath);
    if (!n) return { isPending: true };
    const meta = { id: "i", title: "plan", created: "c", updated: "u", ...(n.secret ? { extra: { secret: "x" } } : {}) };
    return { isPending: false, isError: false, data: { relPath, name: "plan", markdownBody: n.body, blocks: [{ id: "b" }], meta } };
  },
  isSealedMeta: (meta: { extra?: { secret?: string } }) => !!meta.extra?.secret,
  saveNote: data.saveNote,
  writeTextFile: data.writeTextFile,
}));

// The note editor (tested on its own) stands in as a plain block.
vi.mock("@/components/editor/NoteEditorPane", () => {
  const NoteEditorPane = () => <div className="orv-editor-stub" />;
  return { default: NoteEditorPane, NoteEditorPane };
});

import { contributeEditor } from "@/components/editor";
import { contributeViewers } from "@/components/viewers";
import { RightPanelSlot } from "@/components/workspace/RightPanel";
import { bytesToBase64 } from "@/lib/workspace/api";
import { registerAiRewrite } from "@/lib/workspace/frame";
import { setRightPanel, useRightPanel } from "@/lib/workspace/store";
import { getTabsState, resetTabsForTest } from "@/lib/workspace/tabs/store";

import { PaneArea } from "./PaneArea";

contributeEditor();
contributeViewers();

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
const ROOT = "/home/u/ws";
const PREVIEW = "orvpreview://localhost/home/u/ws/site/index.html";
let root: Root | null = null;
let undoRewrite: (() => void) | null = null;

function Frame() {
  return (
    <>
      <PaneArea root={ROOT} folders={[]} isDesktop={false} />
      <RightPanelSlot panel={useRightPanel()} width={360} printable={null} />
    </>
  );
}

async function open(relPath: string) {
  localStorage.setItem(`orvane:opendocs:${ROOT}`, JSON.stringify({ tabs: [relPath], active: relPath }));
  const el = document.createElement("div");
  document.body.append(el);
  root = createRoot(el);
  await act(async () => root!.render(<QueryClientProvider client={new QueryClient()}>{<Frame />}</QueryClientProvider>));
  await act(async () => {
    await vi.dynamicImportSettled();
  });
  await act(async () => $(".orv-main__fab")!.click());
  await act(async () => {
    await vi.dynamicImportSettled();
  });
}

const $ = <T extends Element = HTMLElement>(sel: string) => document.querySelector<T & HTMLElement>(sel);
const $$ = (sel: string) => [...document.querySelectorAll<HTMLElement>(sel)];
// the modes only: the bookmark toggle every document has is not theirs
const menu = () => $$(".orv-pm button:not(.orv-pm__item--bookmark)").map((b) => [b.textContent, b.getAttribute("aria-pressed")]);
const pm = (text: string) => $$(".orv-pm button").find((b) => b.textContent === text)!;
const press = async (el: HTMLElement) => {
  await act(async () => el.click());
  await act(async () => {
    await vi.dynamicImportSettled();
  });
};

beforeEach(() => {
  localStorage.clear();
  resetTabsForTest();
  setRightPanel(null);
  data.files.clear();
  data.previews.clear();
  data.notes.clear();
  data.saveNote.mockClear();
  data.files.set("site/index.html", { base64: bytesToBase64(new TextEncoder().encode("<p>Hello</p>")), mime: "text/html" });
  data.files.set("site/other.html", { base64: bytesToBase64(new TextEncoder().encode("<p>Other</p>")), mime: "text/html" });
  data.previews.set("site/index.html", PREVIEW);
  data.notes.set("Docs/plan.md", { body: "# plan\n\nOld words.\n" });
  data.notes.set("s.md", { body: "hidden", secret: true });
});
afterEach(() => {
  act(() => root?.unmount());
  root = null;
  undoRewrite?.();
  undoRewrite = null;
  document.body.innerHTML = "";
});

describe("an HTML file's modes in the page menu", () => {
  const shown = () => $<HTMLIFrameElement>(".orv-split__cell iframe");

  it("renders from the preview address, switches to the source and back, and offers AI edit once a rewrite is registered", async () => {
    await open("site/index.html");
    expect([shown()?.getAttribute("src"), shown()?.title]).toEqual([`${PREVIEW}?v=0`, "HTML preview"]);
    expect(menu()).toEqual([
      ["Preview", "true"],
      ["Edit source", "false"],
    ]);

    await press(pm("Edit source"));
    expect($(".orv-split__cell .cm-editor .cm-content")?.textContent).toBe("<p>Hello</p>");
    expect(shown()).toBeNull();
    await press(pm("Preview"));
    expect(shown()?.getAttribute("src")).toBe(`${PREVIEW}?v=0`);

    const rewrite = vi.fn(async () => "<p>Hi</p>");
    await act(async () => void (undoRewrite = registerAiRewrite({ id: "test", html: rewrite })));
    expect(menu()).toEqual([
      ["Preview", "true"],
      ["Edit source", "false"],
      ["AI edit", "false"],
    ]);
    await press(pm("AI edit"));
    expect([shown()?.title, pm("AI edit").getAttribute("aria-pressed")]).toEqual(["HTML annotate", "true"]);
    // leaving the mode (Done) returns to the rendered page
    await press($(".orv-fv__annotatebar-done")!);
    expect([shown()?.title, shown()?.getAttribute("src"), pm("AI edit").getAttribute("aria-pressed")]).toEqual([
      "HTML preview",
      `${PREVIEW}?v=0`,
      "false",
    ]);
  });

  it("offers no AI edit for a page without a preview address, which shows with no scripts", async () => {
    undoRewrite = registerAiRewrite({ id: "test", html: async () => "x" });
    await open("site/other.html");
    expect([shown()?.getAttribute("sandbox"), shown()?.getAttribute("srcdoc")]).toEqual(["", "<p>Other</p>"]);
    expect(menu().map(([text]) => text)).toEqual(["Preview", "Edit source"]);
  });
});

describe("a note's AI edit mode", () => {
  it("is offered with a Markdown rewrite, and saves the rewritten body with no blocks", async () => {
    const rewrite = vi.fn(async ({ markdown }: { markdown: string }) => markdown.replace("Old", "New"));
    undoRewrite = registerAiRewrite({ id: "test", markdown: rewrite });
    await open("Docs/plan.md");
    expect(menu()).toEqual([
      ["Edit", "true"],
      ["Preview", "false"],
      ["AI edit", "false"],
      ["Default", "true"],
      ["Serif", "false"],
      ["Mono", "false"],
    ]);
    await press(pm("AI edit"));
    expect(getTabsState().noteMode).toBe("annotate");
    const para = $$(".orv-fv__md--annotate p").find((p) => p.textContent === "Old words.")!;
    await act(async () => void para.dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true })));
    const area = $<HTMLTextAreaElement>(".orv-ai-box__input")!;
    await act(async () => {
      Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!.call(area, "Renew");
      area.dispatchEvent(new Event("input", { bubbles: true }));
    });
    await act(async () => $<HTMLButtonElement>(".orv-ai-box__apply")!.click());
    expect(rewrite).toHaveBeenCalledWith({
      markdown: "Old words.",
      instruction: "Renew",
      selection: "Old words.",
      root: ROOT,
      relPath: "Docs/plan.md",
    });
    const saved = (data.saveNote.mock.calls[0] as unknown[])[2] as {
      relPath: string;
      markdownBody: string;
      blocks: unknown;
      meta: { updated: string };
    };
    expect([saved.relPath, saved.markdownBody, saved.blocks]).toEqual(["Docs/plan.md", "# plan\n\nNew words.\n", null]);
    expect(saved.meta.updated).not.toBe("u");
    // Done goes back to the editor
    await press($(".orv-fv__annotatebar-done")!);
    expect(getTabsState().noteMode).toBe("edit");
  });

  it("is not offered for a secret note, nor without a rewrite", async () => {
    undoRewrite = registerAiRewrite({ id: "test", markdown: async () => "x" });
    await open("s.md");
    expect(menu().map(([text]) => text)).not.toContain("AI edit");
    act(() => root?.unmount());
    undoRewrite();
    await open("Docs/plan.md");
    expect(menu().map(([text]) => text)).not.toContain("AI edit");
  });
});
