import { act, type ReactNode } from "react";
import { describe, expect, it, vi } from "vitest";

const mermaid = vi.hoisted(() => ({
  initialize: vi.fn(),
  parse: vi.fn(async (code: string) => {
    if (code.includes("broken")) throw new Error("Parse error");
    return {};
  }),
  render: vi.fn(async (id: string) => ({ svg: `<svg id="${id}"></svg>` })),
}));
vi.mock("mermaid", () => ({ default: mermaid }));

import { reactRoot } from "@/components/testing";

import { MarkdownSnippet } from "./MarkdownSnippet";
import { MermaidBlock } from "./MermaidBlock";

const view = reactRoot();

async function render(node: ReactNode) {
  await view.render(node);
  for (let i = 0; i < 5; i++) await act(() => new Promise((r) => setTimeout(r, 0)));
}
const $ = <E extends Element = HTMLElement>(s: string) => view.host.querySelector<E>(s);
const $$ = <E extends Element = HTMLElement>(s: string) => [...view.host.querySelectorAll<E>(s)];

describe("a block snippet", () => {
  it("keeps every line break, opens web links in a window of their own, and shows code plainly", async () => {
    const text = "First line\nsecond **line**\n\n[site](https://x.test) [note](Other.md)\n\n```\na\nb\n```\n\nsay `hi`";
    await render(<MarkdownSnippet text={text} className="orv-comment__body" />);
    const box = view.host.firstElementChild as HTMLElement;
    expect([box.tagName, box.className]).toEqual(["DIV", "orv-md orv-md--block orv-comment__body"]);
    expect($$("p")[0].innerHTML).toBe("First line<br>\nsecond <strong>line</strong>");
    const site = $<HTMLAnchorElement>("a.orv-md__link")!;
    expect([site.href, site.target, site.rel]).toEqual(["https://x.test/", "_blank", "noopener noreferrer"]);
    expect($$(".orv-md__link").map((l) => l.tagName)).toEqual(["A", "SPAN"]);
    expect($$("pre").map((p) => [p.className, p.textContent])).toEqual([["orv-md__pre", "a\nb"]]);
    expect($("code.orv-md__code")?.textContent).toBe("hi");
  });

  it("draws Mermaid code; empty code shows a dash, code that does not draw shows as written", async () => {
    await render(<MarkdownSnippet text={"```mermaid\ngraph TD; A-->B\n```\n\n```mermaid\n  \n```\n\n```mermaid\nbroken\n```"} />);
    expect(mermaid.initialize).toHaveBeenCalledWith({ startOnLoad: false, theme: "default", securityLevel: "strict" });
    expect(mermaid.parse).toHaveBeenCalledWith("graph TD; A-->B");
    expect($$(".orv-mermaid").map((m) => [m.className, m.querySelector("svg") != null, m.textContent])).toEqual([
      ["orv-mermaid", true, ""],
      ["orv-mermaid orv-mermaid--empty", false, "—"],
      ["orv-mermaid orv-mermaid--failed", false, "broken\n"],
    ]);
    expect($(".orv-mermaid--failed .orv-mermaid__raw")).not.toBeNull();
  });

  it("a Mermaid block draws again when its code changes", async () => {
    await render(<MermaidBlock code="broken" />);
    expect($(".orv-mermaid__raw")).not.toBeNull();
    await render(<MermaidBlock code="graph LR; A-->B" />);
    expect($(".orv-mermaid svg")).not.toBeNull();
  });
});

describe("an inline snippet", () => {
  it("runs blocks together with blanks, drops pictures, rules and check boxes, and follows no link", async () => {
    const text = "# Head\n\nLine one\nline two ![pic](a.png) [site](https://x.test)\n\n- [x] done\n- `code`\n\n---\n\n> quoted";
    await render(<MarkdownSnippet text={text} variant="inline" />);
    const box = view.host.firstElementChild as HTMLElement;
    expect([box.tagName, box.className]).toEqual(["SPAN", "orv-md orv-md--inline"]);
    expect(box.textContent?.replace(/\s+/g, " ").trim()).toBe("Head Line one line two site done code quoted");
    expect(box.querySelectorAll("p, h1, ul, li, blockquote, img, hr, input, br, a, div")).toHaveLength(0);
    expect($$(".orv-md__link").map((l) => [l.tagName, l.textContent])).toEqual([["SPAN", "site"]]);
    expect($("code.orv-md__code")?.textContent).toBe("code");
    // the blocks are kept apart
    expect(box.textContent).toMatch(/Head\s+Line one/);
  });
});
