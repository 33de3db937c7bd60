import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";

import { FILE_BADGES, FileBadge, fileBadgeOf, kindGlyph } from "./FileBadge";

function render(node: React.ReactElement): HTMLElement {
  const host = document.createElement("div");
  host.innerHTML = renderToStaticMarkup(node);
  return host.firstElementChild as HTMLElement;
}

describe("file badge", () => {
  it("keeps one row per extension, 71 in all, labels of at most three characters", () => {
    expect(FILE_BADGES.size).toBe(71);
    for (const { label } of FILE_BADGES.values()) expect(Array.from(label).length).toBeLessThanOrEqual(3);
  });

  it.each([
    ["index.TS", "TS", "#3178c6", "#ffffff"],
    ["app.mjs", "JS", "#f0db4f", "#3a3300"],
    ["tsconfig.json", "{}", "#cbb41e", "#3a3300"],
    ["icon.svg", "SVG", "#ffb13b", "#3a2a00"],
    ["run.zsh", "SH", "#89e051", "#143309"],
    [".env", "ENV", "#caa20a", "#3a3300"],
    ["board.canvas", "▦", "#7c5cff", "#ffffff"],
    ["site.lnk", "↗", "#2563eb", "#ffffff"],
    ["photo.HEIC", "HEI", "#8a8a8a", "#ffffff"],
    ["a.b.gz", "GZ", "#8a8a8a", "#ffffff"],
  ])("%s shows %s on %s", (name, label, bg, fg) => {
    expect(fileBadgeOf(name)).toEqual({ label, bg, fg });
    const el = render(<FileBadge kind="other" name={name} className="x" />);
    expect(el.className).toBe("orv-ficon x");
    expect(el.getAttribute("aria-hidden")).toBe("true");
    expect(el.textContent).toBe(label);
    expect(el.style.background).not.toBe("");
    expect(el.getAttribute("style")).toContain(bg);
    expect(el.getAttribute("style")).toContain(fg);
  });

  it.each([
    ["Makefile", "code", "code"],
    ["README", "markdown", "markdown"],
    ["trailing.", "text", "text"],
    ["LICENSE", "no-such-kind", "other"],
  ])("%s without an extension shows the glyph of kind %s", (name, kind, shown) => {
    expect(fileBadgeOf(name)).toBeNull();
    const el = render(<FileBadge kind={kind} name={name} />);
    expect(el.className).toBe(`orv-ficon orv-ficon--kind orv-ficon--${shown}`);
    expect(el.textContent).toBe(kindGlyph(shown));
    expect(el.getAttribute("style")).toBeNull();
  });

  it("draws a glyph for every kind, the other glyph for unknown kinds", () => {
    const kinds = [
      "markdown",
      "image",
      "pdf",
      "csv",
      "xlsx",
      "docx",
      "pptx",
      "hwp",
      "hwpx",
      "html",
      "code",
      "audio",
      "video",
      "text",
      "canvas",
      "mindmap",
      "link",
      "other",
    ];
    for (const k of kinds) expect(kindGlyph(k)).not.toBe("");
    expect(kindGlyph("toString")).toBe(kindGlyph("other"));
    expect(kindGlyph("code")).not.toBe(kindGlyph("other"));
  });
});
