import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";

const mermaid = vi.hoisted(() => ({
  initialize: vi.fn(),
  parse: vi.fn(async (code: string) => {
    if (code.includes("broken")) throw new Error("Parse error");
    return { diagramType: "flowchart" };
  }),
  render: vi.fn(async (id: string, code: string) => ({ svg: `<svg id="${id}"><text>${code.length}</text></svg>` })),
}));
vi.mock("mermaid", () => ({ default: mermaid }));

import { reactRoot } from "@/components/testing";

import { MarkdownFile } from "./MarkdownFile";
import { MarkdownViewer } from "./MarkdownViewer";

const view = reactRoot();
const render = view.render;
// lets lazily loaded libraries and resolvers answer
async function settle() {
  for (let i = 0; i < 5; i++) await act(() => new Promise((r) => setTimeout(r, 0)));
}
const $ = <E extends Element = HTMLElement>(s: string) => view.host.querySelector<E>(s);
const $$ = <E extends Element = HTMLElement>(s: string) => [...view.host.querySelectorAll<E>(s)];

let made = 0;
let revoked: string[] = [];
beforeEach(() => {
  made = 0;
  revoked = [];
  URL.createObjectURL = () => `blob:http://app/${++made}`;
  URL.revokeObjectURL = (url: string) => void revoked.push(url);
});

describe("a Markdown file", () => {
  it.each([
    ["# Plan\n\nBody", ["Body"]],
    ["\n# Plan #\n\nBody", ["Body"]],
    ["Plan\n===\nBody", ["Body"]],
    ["# Other\n\nBody", ["Other", "Body"]],
  ])("titled with its name, shows its own heading only when it differs: %j", async (text, rest) => {
    const entry = { relPath: "docs/Plan.md", name: "Plan.md", kind: "markdown" as const };
    await render(
      <QueryClientProvider client={new QueryClient()}>
        <MarkdownFile entry={entry} root="/w" data={{ base64: "", mime: "text/markdown" }} text={text} editable={false} />
      </QueryClientProvider>,
    );
    expect($$(".orv-fv__md h1").map((h) => h.textContent)).toEqual(["Plan", ...rest.filter((r) => r !== "Body")]);
    expect($(".orv-fv__md-title")?.textContent).toBe("Plan");
    expect($(".orv-fv__md p")?.textContent).toBe("Body");
  });
});

describe("the Markdown viewer", () => {
  it("shows wiki links as text with their target, never as links; embeds are not links", async () => {
    await render(<MarkdownViewer text={"See [[Docs/Plan (old)|the plan]] and [[Q1]], not ![[x.png]]."} />);
    expect($$(".orv-fv__wikilink").map((s) => [s.tagName, s.textContent, s.title])).toEqual([
      ["SPAN", "the plan", "Docs/Plan (old)"],
      ["SPAN", "Q1", "Q1"],
    ]);
    expect($$("a")).toEqual([]);
    expect($(".orv-fv__md p")?.textContent).toContain("![[x.png]]");
  });

  it("turns a paragraph with a lone web address into a card; a video gets its still image and a play mark", async () => {
    await render(
      <MarkdownViewer
        text={
          "https://www.youtube.com/watch?v=dQw4w9WgXcQ\n\n<https://www.example.com/a>\n\nsee https://example.org here\n\n[words](https://example.net)"
        }
      />,
    );
    const cards = $$(".orv-linkcard");
    expect(
      cards.map((c) => [c.dataset.kind, c.querySelector(".orv-linkcard__title")?.textContent, c.querySelector(".orv-linkcard__site")?.textContent]),
    ).toEqual([
      ["youtube", "youtube.com", "youtube.com"],
      ["web", "example.com", "example.com"],
    ]);
    const link = cards[0].querySelector("a")!;
    expect([link.href, link.target, link.rel]).toEqual(["https://www.youtube.com/watch?v=dQw4w9WgXcQ", "_blank", "noopener noreferrer"]);
    const thumb = cards[0].querySelector("img")!;
    expect([thumb.getAttribute("src"), thumb.getAttribute("loading"), thumb.getAttribute("referrerpolicy")]).toEqual([
      "https://i.ytimg.com/vi/dQw4w9WgXcQ/hqdefault.jpg",
      "lazy",
      "no-referrer",
    ]);
    expect(cards[0].querySelector(".orv-linkcard__play")).not.toBeNull();
    expect(cards[1].querySelector("img, .orv-linkcard__play")).toBeNull();
    await act(async () => void thumb.dispatchEvent(new Event("error")));
    expect(cards[0].querySelector("img")).toBeNull();
    // an address among words, or a link with words, stays a link that opens a window of its own
    const plain = $$<HTMLAnchorElement>(".orv-fv__md p a");
    expect(plain.map((a) => [a.textContent, a.target, a.rel])).toEqual([
      ["https://example.org", "_blank", "noopener noreferrer"],
      ["words", "_blank", "noopener noreferrer"],
    ]);
  });

  it("resolves embeds and relative pictures through the host, and gives the URLs back when the text changes or it closes", async () => {
    const resolveEmbed = vi.fn(async (name: string) => (name === "shot.png" ? URL.createObjectURL(new Blob()) : null));
    const resolveImage = vi.fn(async (url: string) => (url === "img/a.png" ? URL.createObjectURL(new Blob()) : null));
    const text = "![[shot.png|200]] ![[gone.png]]\n\n![A](img/a.png) ![B](img/missing.png) ![C](https://x.test/c.png)";
    await render(<MarkdownViewer text={text} resolveEmbed={resolveEmbed} resolveImage={resolveImage} />);
    await settle();
    expect(resolveEmbed.mock.calls.map((c) => c[0])).toEqual(["shot.png", "gone.png"]);
    expect(resolveImage.mock.calls.map((c) => c[0])).toEqual(["img/a.png", "img/missing.png"]);
    expect($$<HTMLImageElement>("img").map((i) => [i.alt, i.getAttribute("src")])).toEqual([
      ["shot.png", "blob:http://app/1"],
      ["A", "blob:http://app/2"],
      ["C", "https://x.test/c.png"],
    ]);
    expect($(".orv-fv__md p")?.textContent).toContain("![[gone.png]]");
    expect($(".orv-fv__img-missing")?.textContent).toBe("B");

    await render(<MarkdownViewer text={"![A](img/a.png)"} resolveEmbed={resolveEmbed} resolveImage={resolveImage} />);
    await settle();
    expect(revoked.sort()).toEqual(["blob:http://app/1", "blob:http://app/2"]);
    expect($("img")?.getAttribute("src")).toBe("blob:http://app/3");
    view.unmount();
    expect(revoked).toContain("blob:http://app/3");
  });

  it("gives back a URL that arrives after it closed", async () => {
    let answer!: (url: string) => void;
    const resolveImage = () => new Promise<string | null>((r) => (answer = r));
    await render(<MarkdownViewer text="![A](a.png)" resolveImage={resolveImage} />);
    view.unmount();
    await act(async () => answer("blob:http://app/late"));
    expect(revoked).toEqual(["blob:http://app/late"]);
  });

  it("lets through only safe addresses, and object URLs", async () => {
    await render(
      <MarkdownViewer
        text={"[x](javascript:alert(1)) [m](mailto:a@b.test) [rel](Other.md) ![d](data:image/png;base64,AA==) ![b](blob:http://app/9)"}
      />,
    );
    expect($$("a").map((a) => a.getAttribute("href"))).toEqual(["mailto:a@b.test"]);
    expect($$(".orv-fv__link").map((s) => [s.textContent, s.title])).toEqual([
      ["x", ""],
      ["rel", "Other.md"],
    ]);
    expect($$("img").map((i) => i.getAttribute("src"))).toEqual(["blob:http://app/9"]);
  });

  it("fills a card with the window's link preview: title, description, image, icon and site", async () => {
    const url = "https://news.example.org/story";
    const preview = {
      url,
      title: "A story",
      description: "What happened",
      image: "https://img.test/s.png",
      favicon: "https://img.test/f.ico",
      siteName: "News",
    };
    localStorage.setItem("orvane:unfurl-cache:v1", JSON.stringify({ [url]: { p: preview, t: Date.now() } }));
    await render(<MarkdownViewer text={url} />);
    await settle();
    const card = $(".orv-linkcard")!;
    expect([".orv-linkcard__title", ".orv-linkcard__desc", ".orv-linkcard__site"].map((s) => card.querySelector(s)?.textContent)).toEqual([
      "A story",
      "What happened",
      "News",
    ]);
    expect([...card.querySelectorAll("img")].map((i) => i.getAttribute("src"))).toEqual(["https://img.test/s.png", "https://img.test/f.ico"]);
    localStorage.clear();
  });

  it("draws Mermaid code, shows the code when it does not draw, colours other code, and marks inline code", async () => {
    const text = [
      "```mermaid\ngraph TD; A-->B\n```",
      "```Mermaid\nbroken graph\n```",
      "```js\nconst a = 1;\n```",
      "```\nplain block\n```",
      "and `inline` code",
    ].join("\n\n");
    await render(<MarkdownViewer text={text} />);
    // the diagram library and the colouring load on first use: wait for both under any load
    await vi.waitFor(
      async () => {
        await settle();
        expect($$(".orv-mermaid svg")).toHaveLength(1);
        expect($("pre.orv-fv__code .hljs-keyword")).not.toBeNull();
      },
      { timeout: 10_000 },
    );
    expect(mermaid.initialize).toHaveBeenCalledWith({ startOnLoad: false, theme: "default", securityLevel: "strict" });
    expect($$(".orv-mermaid svg")).toHaveLength(1);
    expect($(".orv-mermaid__raw")?.textContent).toBe("broken graph\n");
    const blocks = $$("pre.orv-fv__code > code");
    expect(blocks.map((c) => [c.className, c.textContent])).toEqual([
      ["hljs language-js", "const a = 1;"],
      ["hljs", "plain block"],
    ]);
    // highlight.js loads lazily, later on a busy machine
    await vi.waitFor(() => expect($("pre.orv-fv__code > code .hljs-keyword")?.textContent).toBe("const"));
    // a pre holds only its content: no pre around the diagrams, none nested
    expect($$("pre pre, pre .orv-mermaid")).toEqual([]);
    expect($(".orv-fv__icode")?.textContent).toBe("inline");
  });
});
