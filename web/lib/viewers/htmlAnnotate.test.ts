import { parse, type DefaultTreeAdapterTypes } from "parse5";
import { describe, expect, it } from "vitest";

import { instrumentHtml, previewBase, readAnnotateMessage, regionText, reloadUrl, spliceText } from "./htmlAnnotate";

const TOKEN = "t-1";
const SCRIPT = /<script>\(function \(\) \{[\s\S]*?\}\)\(\);<\/script>/;

/** The instrumented page without its pointer script. */
const marked = (text: string, previewUrl?: string) => instrumentHtml(text, { token: TOKEN, previewUrl }).html.replace(SCRIPT, "<SCRIPT>");
const slices = (text: string) => instrumentHtml(text, { token: TOKEN }).regions.map((r) => [r.tag, text.slice(r.start, r.end)]);

/** The elements that carry a region number in the parsed page, as [tag, number]. */
function numbered(html: string): Array<[string, string]> {
  const out: Array<[string, string]> = [];
  const walk = (node: DefaultTreeAdapterTypes.Node) => {
    for (const child of "childNodes" in node ? node.childNodes : []) {
      if (!("tagName" in child)) continue;
      const rid = child.attrs.find((a) => a.name === "data-orv-rid");
      if (rid) out.push([child.tagName, rid.value]);
      walk(child);
    }
  };
  walk(parse(html));
  return out;
}

describe("regions of an HTML page", () => {
  it.each([
    ["a closed paragraph", "<p>Hello</p>", [["p", "<p>Hello</p>"]]],
    [
      "nesting, in document order",
      "<div><h1>T</h1><ul><li>a</li><li>b</li></ul></div>",
      [
        ["div", "<div><h1>T</h1><ul><li>a</li><li>b</li></ul></div>"],
        ["h1", "<h1>T</h1>"],
        ["ul", "<ul><li>a</li><li>b</li></ul>"],
        ["li", "<li>a</li>"],
        ["li", "<li>b</li>"],
      ],
    ],
    [
      "implied end tags end where the next element starts",
      "<p>one<p>two<ul><li>x<li>y</ul>",
      [
        ["p", "<p>one"],
        ["p", "<p>two"],
        ["ul", "<ul><li>x<li>y</ul>"],
        ["li", "<li>x"],
        ["li", "<li>y"],
      ],
    ],
    [
      "elements the parser adds (tbody) are no regions",
      "<table><tr><td>q</td></tr></table>",
      [
        ["table", "<table><tr><td>q</td></tr></table>"],
        ["tr", "<tr><td>q</td></tr>"],
        ["td", "<td>q</td>"],
      ],
    ],
    ["other tags, and a template's content, are none", "<span>s</span><template><p>t</p></template><em>e</em>", []],
    [
      "offsets after a multi-byte character and CR LF",
      "<p>é😀\r\n</p>\r\n<p>b</p>",
      [
        ["p", "<p>é😀\r\n</p>"],
        ["p", "<p>b</p>"],
      ],
    ],
  ])("%s", (_case, text, expected) => {
    expect(slices(text)).toEqual(expected);
    const { html, regions } = instrumentHtml(text, { token: TOKEN });
    // each region's number sits on the element it names
    expect(numbered(html)).toEqual(regions.map((r, i) => [r.tag, String(i)]));
  });

  it.each([
    ["an ordinary start tag", '<p class="a">x</p>', '<p class="a" data-orv-rid="0">x</p><SCRIPT>'],
    ["a self-closing tag: before its slash", "<div/>x", '<div data-orv-rid="0"/>x<SCRIPT>'],
    ["a self-closing tag after a quoted value", '<div id="a"/>', '<div id="a" data-orv-rid="0"/><SCRIPT>'],
    ["a slash that ends an unquoted value is the value's", "<p class=a/>x", '<p class=a/ data-orv-rid="0">x<SCRIPT>'],
    ["an upper-case tag", "<DIV><P>x</P></DIV>", '<DIV data-orv-rid="0"><P data-orv-rid="1">x</P></DIV><SCRIPT>'],
    ["the script before </body>", "<body><p>x</p></body></html>", '<body><p data-orv-rid="0">x</p><SCRIPT></body></html>'],
  ])("marks %s", (_case, text, expected) => {
    expect(marked(text)).toBe(expected);
  });

  it.each([
    ["double-quoted", '<meta http-equiv="Content-Security-Policy" content="script-src \'none\'">'],
    ["single-quoted, lower case", "<meta http-equiv='content-security-policy' content=\"default-src 'none'\">"],
    ["unquoted, upper case, with blanks", '<META HTTP-EQUIV=CONTENT-SECURITY-POLICY CONTENT="default-src none" />'],
    ["padded value", '<meta content="script-src none" http-equiv=" Content-Security-Policy ">'],
  ])("removes a %s content-security-policy meta tag", (_case, meta) => {
    const text = `<html><head>${meta}<meta charset="utf-8"><title>T</title></head><body><p>x</p></body></html>`;
    expect(marked(text)).toBe('<html><head><meta charset="utf-8"><title>T</title></head><body><p data-orv-rid="0">x</p><SCRIPT></body></html>');
  });

  it("keeps other http-equiv meta tags", () => {
    const text = '<meta http-equiv="refresh" content="30"><p>x</p>';
    expect(marked(text)).toBe('<meta http-equiv="refresh" content="30"><p data-orv-rid="0">x</p><SCRIPT>');
  });

  const url = "orvpreview://localhost/home/me/ws/site/index.html";
  const base = '<base href="orvpreview://localhost/home/me/ws/site/">';
  it.each([
    [
      "right after the opening head tag",
      '<html><head lang="x"><title>T</title></head></html>',
      `<html><head lang="x">${base}<title>T</title></head></html><SCRIPT>`,
    ],
    ["after the opening html tag without a head tag", "<html><title>T</title></html>", `<html>${base}<title>T</title></html><SCRIPT>`],
    ["at the start of a bare page", "<p>x</p>", `${base}<p data-orv-rid="0">x</p><SCRIPT>`],
    ["after the doctype of a page with neither tag", "<!DOCTYPE html><title>T</title>", `<!DOCTYPE html>${base}<title>T</title><SCRIPT>`],
    [
      "after the head tag when a CSP meta follows it at once",
      '<head><meta http-equiv="Content-Security-Policy" content="x"></head>',
      `<head>${base}</head><SCRIPT>`,
    ],
  ])("puts the base %s", (_case, text, expected) => {
    expect(marked(text, url)).toBe(expected);
  });

  it.each([
    ["orvpreview://localhost/a/b/page.html", "orvpreview://localhost/a/b/"],
    ["orvpreview://localhost/a/page.html?x=1/2", "orvpreview://localhost/a/"],
    ["orvpreview://localhost/My%20Site/index.html", "orvpreview://localhost/My%20Site/"],
  ])("takes the base of %s as %s", (preview, expected) => {
    expect(previewBase(preview)).toBe(expected);
  });

  it("puts no base without a preview address, and the token into the script", () => {
    const { html } = instrumentHtml("<p>x</p>", { token: "tok-42" });
    expect(html).not.toContain("<base");
    expect(html).toContain('{"source":"orv-annotate","token":"tok-42"}');
  });
});

describe("the region's text and the rewrite", () => {
  it("quotes the region with tags as blanks and white space collapsed", () => {
    const text = "<ul>\n  <li>First <b>bold</b></li>\n  <li>Second</li>\n</ul>";
    const [ul] = instrumentHtml(text, { token: TOKEN }).regions;
    expect(regionText(text, ul)).toBe("First bold Second");
  });

  it("replaces just the region's range", () => {
    const text = "<p>a</p><p>b</p><p>c</p>";
    const region = instrumentHtml(text, { token: TOKEN }).regions[1];
    expect(spliceText(text, region, "<p>B!</p>")).toBe("<p>a</p><p>B!</p><p>c</p>");
  });
});

describe("the pointer script's messages", () => {
  const rect = { left: 1, top: 2, width: 3, height: 4 };
  it.each([
    ["a region", { source: "orv-annotate", token: TOKEN, rid: 2, rect }, { kind: "region", rid: 2, rect }],
    ["a dismissal", { source: "orv-annotate", token: TOKEN, dismiss: true }, { kind: "dismiss" }],
    ["ready", { source: "orv-annotate", token: TOKEN, ready: true }, { kind: "ready" }],
    ["another token", { source: "orv-annotate", token: "other", rid: 2, rect }, null],
    ["another source", { source: "x", token: TOKEN, rid: 2, rect }, null],
    ["a fractional number", { source: "orv-annotate", token: TOKEN, rid: 1.5, rect }, null],
    ["a rectangle that is not numbers", { source: "orv-annotate", token: TOKEN, rid: 0, rect: { ...rect, left: "1" } }, null],
    ["no object", "orv-annotate", null],
  ])("reads %s", (_case, data, expected) => {
    expect(readAnnotateMessage(data, TOKEN)).toEqual(expected);
  });
});

describe("the preview's reload address", () => {
  it.each([
    ["orvpreview://localhost/a/p.html", 0, "orvpreview://localhost/a/p.html?v=0"],
    ["orvpreview://localhost/a/p.html?x=1", 3, "orvpreview://localhost/a/p.html?x=1&v=3"],
    ["orvpreview://localhost/a/p.html#top", 2, "orvpreview://localhost/a/p.html?v=2#top"],
  ])("%s, change %i: %s", (url, n, expected) => {
    expect(reloadUrl(url, n)).toBe(expected);
  });
});
