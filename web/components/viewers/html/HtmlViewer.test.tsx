import { act, type ReactNode } from "react";
import { describe, expect, it, vi } from "vitest";

import { reactRoot } from "@/components/testing";
import type { ViewerData } from "@/lib/viewers";
import { bytesToBase64 } from "@/lib/workspace";

import { FileViewer, type FileViewerProps } from "../FileViewer";

const view = reactRoot();

const dataOf = (text: string): ViewerData => ({ base64: bytesToBase64(new TextEncoder().encode(text)), mime: "text/html" });
const PREVIEW = "orvpreview://localhost/home/me/ws/site/page.html";

async function show(text: string, props: Partial<FileViewerProps> = {}) {
  const node: ReactNode = (
    <FileViewer entry={{ relPath: "site/page.html", name: "page.html", kind: "html" }} root="/ws" data={dataOf(text)} {...props} />
  );
  await view.render(node);
  await act(async () => {
    await vi.dynamicImportSettled();
  });
}
const $ = <T extends Element = HTMLElement>(sel: string) => document.querySelector<T>(sel);

describe("an HTML file rendered", () => {
  it("loads from the preview address with scripts, and every change of the text reloads it", async () => {
    await show("<p>a</p>", { previewUrl: PREVIEW });
    const frame = () => $<HTMLIFrameElement>("iframe.orv-fv__html")!;
    expect([frame().getAttribute("sandbox"), frame().getAttribute("src"), frame().title]).toEqual([
      "allow-scripts",
      `${PREVIEW}?v=0`,
      "HTML preview",
    ]);
    await show("<p>b</p>", { previewUrl: PREVIEW });
    await show("<p>c</p>", { previewUrl: PREVIEW });
    expect(frame().getAttribute("src")).toBe(`${PREVIEW}?v=2`);
    // the same text again is no change
    await show("<p>c</p>", { previewUrl: `${PREVIEW}?lang=en` });
    expect(frame().getAttribute("src")).toBe(`${PREVIEW}?lang=en&v=2`);
  });

  it("without a preview address shows the text with no scripts", async () => {
    await show("<p>a</p><script>alert(1)</script>");
    const frame = $<HTMLIFrameElement>("iframe.orv-fv__html")!;
    expect([frame.getAttribute("sandbox"), frame.getAttribute("srcdoc"), frame.hasAttribute("src")]).toEqual([
      "",
      "<p>a</p><script>alert(1)</script>",
      false,
    ]);
  });

  it("shows the source in the code editor when it may be edited, else as text", async () => {
    await show("<p>a</p>", { htmlMode: "source", editable: true, onSaveText: () => {} });
    expect($(".cm-editor .cm-content")?.textContent).toBe("<p>a</p>");
    view.unmount();
    await show("<p>a</p>", { htmlMode: "source", editable: false, onSaveText: () => {} });
    expect([$(".cm-editor"), $("pre.orv-fv__code")?.textContent]).toEqual([null, "<p>a</p>"]);
  });
});

describe("an HTML file in the AI edit mode", () => {
  const PAGE =
    '<html><head><meta http-equiv="Content-Security-Policy" content="script-src \'none\'"></head><body><h1>Title</h1><p>Old <b>text</b></p></body></html>';
  const frame = () => $<HTMLIFrameElement>("iframe.orv-fv__html--annotate")!;
  const token = () => /"token":"([^"]+)"/.exec(frame().getAttribute("srcdoc")!)![1];
  const bar = () => $(".orv-fv__annotatebar")!;
  const box = () => $('[role="dialog"].orv-ai-box');

  function post(data: object, source: Window | null = frame().contentWindow, tok = token()) {
    return act(async () => void window.dispatchEvent(new MessageEvent("message", { data: { source: "orv-annotate", token: tok, ...data }, source })));
  }
  const regionClick = (rid: number, rect = { left: 10, top: 20, width: 200, height: 30 }) => post({ rid, rect });
  async function instruct(text: string) {
    const area = $<HTMLTextAreaElement>(".orv-ai-box__input")!;
    await act(async () => {
      Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!.call(area, text);
      area.dispatchEvent(new Event("input", { bubbles: true }));
    });
    await act(async () => $<HTMLButtonElement>(".orv-ai-box__apply")!.click());
  }

  async function annotate(props: Partial<FileViewerProps> = {}, text = PAGE) {
    const saved: string[] = [];
    const exits = vi.fn();
    const all: Partial<FileViewerProps> = {
      htmlMode: "annotate",
      editable: true,
      previewUrl: PREVIEW,
      onSaveText: (t: string) => void saved.push(t),
      onRewriteHtml: async ({ html }) => html.replace("Old", "New"),
      onExitHtmlAnnotate: exits,
      ...props,
    };
    await show(text, all);
    return { saved, exits, all };
  }

  it("frames the page marked by region, without its CSP, under the preview's folder", async () => {
    await annotate();
    expect([frame().getAttribute("sandbox"), frame().title]).toEqual(["allow-scripts", "HTML annotate"]);
    const doc = frame().getAttribute("srcdoc")!;
    expect(doc).toContain('<head><base href="orvpreview://localhost/home/me/ws/site/"></head>');
    expect(doc).toContain('<h1 data-orv-rid="0">Title</h1><p data-orv-rid="1">Old <b>text</b></p><script>');
    expect(doc).not.toContain("Content-Security-Policy");
    expect(bar().textContent).toBe("Hover an area and click to edit just that part with AI.Done");
    expect(bar().querySelector("button")?.getAttribute("aria-label")).toBe("Exit AI edit mode and return to the editor");
  });

  it("opens the edit box only for messages of its own frame and token, at the region translated by the frame", async () => {
    await annotate();
    frame().getBoundingClientRect = () => ({
      left: 100,
      top: 50,
      right: 900,
      bottom: 650,
      width: 800,
      height: 600,
      x: 100,
      y: 50,
      toJSON: () => ({}),
    });
    await post({ rid: 1, rect: { left: 10, top: 20, width: 200, height: 30 } }, window);
    await post({ rid: 1, rect: { left: 10, top: 20, width: 200, height: 30 } }, frame().contentWindow, "guessed");
    expect(box()).toBeNull();
    await post({ ready: true });
    expect(frame().dataset.ready).toBe("true");
    await regionClick(1);
    expect(box()?.querySelector(".orv-ai-box__quote")?.textContent).toBe("“Old text”");
    expect([box()!.style.left, box()!.style.top]).toEqual(["110px", "108px"]);
    await post({ dismiss: true });
    expect(box()).toBeNull();
  });

  it.each([
    ["an answer replaces the region's source alone, and is saved", async () => "<p>New <b>text</b></p>", ["<p>New <b>text</b></p>"], ""],
    ["a blank answer", async () => "  \n", [], "The AI returned an empty response."],
    ["a failure with its message", async () => Promise.reject(new Error("Quota used up")), [], "Quota used up"],
    ["a failure without one", async () => Promise.reject(new Error("")), [], "AI edit failed."],
  ])("%s", async (_case, answer, regions, error) => {
    const rewrite = vi.fn(answer);
    const { saved } = await annotate({ onRewriteHtml: rewrite });
    await regionClick(1);
    await instruct("Make it new");
    expect(rewrite).toHaveBeenCalledWith({ html: "<p>Old <b>text</b></p>", instruction: "Make it new" });
    expect(saved).toEqual(regions.map((r) => PAGE.replace("<p>Old <b>text</b></p>", r)));
    if (error) {
      expect([bar().className, bar().textContent]).toEqual(["orv-fv__annotatebar orv-fv__annotatebar--err", `${error}Done`]);
      expect(box()?.querySelector(".orv-ai-box__error")?.textContent).toBe(error);
    } else expect(box()).toBeNull();
  });

  it("answers that a region it does not know is no longer valid", async () => {
    const rewrite = vi.fn(async () => "x");
    const { saved } = await annotate({ onRewriteHtml: rewrite });
    await regionClick(7);
    await instruct("Change");
    expect(rewrite).not.toHaveBeenCalled();
    expect(saved).toEqual([]);
    expect(bar().textContent).toBe("The selection is no longer valid. Please select again.Done");
  });

  it("puts in no answer that comes after the text changed: the region no longer means the same", async () => {
    let answer!: (text: string) => void;
    const { saved, all } = await annotate({ onRewriteHtml: () => new Promise<string>((r) => (answer = r)) });
    await regionClick(1);
    await instruct("Change");
    expect($<HTMLButtonElement>(".orv-ai-box__apply")?.textContent).toBe("Editing…");
    // another save of the file arrives while the rewrite runs: the box closes
    await show("<p>Other</p>", all);
    expect(box()).toBeNull();
    await act(async () => answer("<p>Late</p>"));
    expect(saved).toEqual([]);
    expect(bar().textContent).toBe("The selection is no longer valid. Please select again.Done");
  });

  it("leaves on Escape when no box is open, and on Done", async () => {
    const { exits } = await annotate();
    const escape = () => act(async () => void window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })));
    await regionClick(1);
    await escape();
    expect(exits).not.toHaveBeenCalled();
    await post({ dismiss: true });
    await escape();
    expect(exits).toHaveBeenCalledTimes(1);
    await act(async () => bar().querySelector("button")!.click());
    expect(exits).toHaveBeenCalledTimes(2);
  });

  it("is not entered without a rewrite or when the file may not be edited", async () => {
    await annotate({ onRewriteHtml: undefined });
    expect([$("iframe.orv-fv__html--annotate"), $("iframe.orv-fv__html")?.getAttribute("src")]).toEqual([null, `${PREVIEW}?v=0`]);
    await annotate({ editable: false });
    expect($("iframe.orv-fv__html--annotate")).toBeNull();
  });
});
