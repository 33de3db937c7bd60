import { act } from "react";
import { describe, expect, it, vi } from "vitest";

import { reactRoot } from "@/components/testing";

import type { MarkdownRewriteArgs } from "./MarkdownAnnotate";
import { MarkdownViewer, type MarkdownViewerProps } from "./MarkdownViewer";

const view = reactRoot();
const render = (props: MarkdownViewerProps) => view.render(<MarkdownViewer {...props} />);
const $ = <E extends Element = HTMLElement>(s: string) => document.querySelector<E>(s);
const $$ = <E extends Element = HTMLElement>(s: string) => [...document.querySelectorAll<E>(s)];

const LONG = `Long ${"word ".repeat(60)}end`;
const TEXT = `# Plan\r\n\r\nFirst *para*   with\r\nbreaks.\r\n\r\n- one\r\n- [two](https://example.com)\r\n\r\n${LONG}\r\n`;

async function annotate(props: Partial<MarkdownViewerProps> = {}) {
  const saved: string[] = [];
  const rewrite = vi.fn(async ({ markdown }: MarkdownRewriteArgs) => markdown.replace("one", "uno"));
  const exits = vi.fn();
  await render({
    text: TEXT,
    title: "Plan",
    mode: "annotate",
    onSave: (t) => void saved.push(t),
    onRewriteMarkdown: rewrite,
    onExit: exits,
    ...props,
  });
  return { saved, rewrite, exits };
}
const click = (el: Element) => act(async () => void el.dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true })));
async function instruct(text: string) {
  const area = $<HTMLTextAreaElement>(".orv-ai-box__input")!;
  await act(async () => {
    Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!.call(area, text);
    area.dispatchEvent(new Event("input", { bubbles: true }));
  });
  await act(async () => $<HTMLButtonElement>(".orv-ai-box__apply")!.click());
}

describe("Markdown in the annotate mode", () => {
  it("marks every top-level element with its range of the source, which is rendered as written", async () => {
    await annotate();
    expect($(".orv-fv__md")?.className).toBe("orv-fv__md orv-fv__md--annotate");
    expect($(".orv-fv__annotatebar")?.className).toBe("orv-fv__annotatebar orv-fv__annotatebar--sticky");
    const ranges = $$("[data-orv-start]").map((e) => TEXT.slice(Number(e.dataset.orvStart), Number(e.dataset.orvEnd)));
    expect(ranges).toEqual(["# Plan", "First *para*   with\r\nbreaks.", "- one\r\n- [two](https://example.com)", LONG]);
    // the title is not taken out of the text: the offsets are the source's
    expect($$("h1").map((h) => h.textContent)).toEqual(["Plan"]);
  });

  it("a click inside an element edits that element's range, and the text is saved with the answer there", async () => {
    const { saved, rewrite } = await annotate();
    const link = $$("a").find((a) => a.textContent === "two")!;
    await click(link);
    expect($(".orv-ai-box__quote")?.textContent).toBe("“- one - [two](https://example.com)”");
    await instruct("Spanish");
    expect(rewrite).toHaveBeenCalledWith({
      markdown: "- one\r\n- [two](https://example.com)",
      instruction: "Spanish",
      selection: "- one - [two](https://example.com)",
    });
    expect(saved).toEqual([TEXT.replace("- one", "- uno")]);
  });

  it("passes at most 200 characters of the range as the selection", async () => {
    const { rewrite } = await annotate();
    await click($$("p").find((p) => p.textContent?.startsWith("Long"))!);
    await instruct("Shorter");
    expect(rewrite.mock.calls[0][0].selection).toBe(LONG.slice(0, 200));
    expect(rewrite.mock.calls[0][0].markdown).toBe(LONG);
  });

  it("says so when the answer is blank, and keeps the text", async () => {
    const { saved } = await annotate({ onRewriteMarkdown: async () => " " });
    await click($("h1")!);
    await instruct("x");
    expect(saved).toEqual([]);
    expect($(".orv-fv__annotatebar")?.textContent).toBe("The AI returned an empty response.Done");
  });

  it("leaves on Escape with no box open, and not while one is", async () => {
    const { exits } = await annotate();
    const escape = () => act(async () => void window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" })));
    await click($("h1")!);
    await escape();
    expect(exits).not.toHaveBeenCalled();
    await act(async () => void document.body.dispatchEvent(new MouseEvent("pointerdown", { bubbles: true })));
    expect($(".orv-ai-box")).toBeNull();
    await escape();
    expect(exits).toHaveBeenCalledTimes(1);
  });

  it("renders as usual without the save and rewrite handlers", async () => {
    await render({ text: TEXT, title: "Plan", mode: "annotate" });
    expect([$(".orv-fv__md")?.className, $("[data-orv-start]"), $(".orv-fv__md-title")?.textContent]).toEqual(["orv-fv__md", null, "Plan"]);
  });
});
