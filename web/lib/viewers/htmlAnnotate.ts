// An HTML page made ready for editing region by region with AI. The page is parsed with source
// positions; each block element of the page becomes a numbered region, marked in its start tag
// with `data-orv-rid`, so that a click in the framed page names the region and the region's range
// of the source is what gets rewritten. The page's content-security-policy meta tags go (they
// would stop the pointer script), a base address makes its relative resources load from the
// preview address, and a small script reports the region under a click to the parent window.
import { parse, type DefaultTreeAdapterTypes } from "parse5";

type Node = DefaultTreeAdapterTypes.Node;
type Element = DefaultTreeAdapterTypes.Element;

/** The tags whose elements become regions. */
export const REGION_TAGS: ReadonlySet<string> = new Set([
  "p",
  "h1",
  "h2",
  "h3",
  "h4",
  "h5",
  "h6",
  "li",
  "ul",
  "ol",
  "blockquote",
  "pre",
  "div",
  "section",
  "article",
  "header",
  "footer",
  "main",
  "aside",
  "figure",
  "figcaption",
  "table",
  "thead",
  "tbody",
  "tr",
  "td",
  "th",
  "dl",
  "dt",
  "dd",
]);

/** The `source` every message of the pointer script carries. */
export const ANNOTATE_SOURCE = "orv-annotate";

/** A region: the element's whole range in the source (start tag to end, end exclusive) and its tag. */
export interface HtmlRegion {
  start: number;
  end: number;
  tag: string;
}

export interface InstrumentedHtml {
  /** The page to frame. */
  html: string;
  /** The regions in document order; a region's number is its index. */
  regions: HtmlRegion[];
}

interface Edit {
  at: number;
  /** Characters removed from `at` on. */
  remove: number;
  insert: string;
}

function isElement(node: Node): node is Element {
  return "tagName" in node;
}

/** Every element below `node` in document order (a template's content is not part of the page). */
function* elementsOf(node: Node): Generator<Element> {
  const children = "childNodes" in node ? node.childNodes : [];
  for (const child of children) {
    if (!isElement(child)) continue;
    yield child;
    yield* elementsOf(child);
  }
}

const attrOf = (el: Element, name: string) => el.attrs.find((a) => a.name === name)?.value;

/**
 * Where an attribute goes into a start tag: before its closing ">", or before the "/" of a
 * self-closing tag. A "/" that ends an unquoted attribute value (`<p class=a/>`) belongs to the
 * value, and the tag is not self-closing.
 */
function attributePoint(text: string, el: Element): number | null {
  const tag = el.sourceCodeLocation?.startTag;
  if (!tag) return null;
  const close = tag.endOffset - 1;
  if (text[close] !== ">") return null;
  if (text[close - 1] !== "/") return close;
  const attrs = Object.values(el.sourceCodeLocation?.attrs ?? {});
  const valueRunsToEnd = attrs.some((a) => a.endOffset === close);
  return valueRunsToEnd ? close : close - 1;
}

/** The preview address up to and including its last "/": the folder its relative resources load from. */
export function previewBase(previewUrl: string): string {
  const cut = previewUrl.split(/[?#]/, 1)[0];
  return cut.slice(0, cut.lastIndexOf("/") + 1);
}

const escapeAttr = (value: string) => value.replace(/&/g, "&amp;").replace(/"/g, "&quot;").replace(/</g, "&lt;");

/**
 * The page with its regions marked, its content-security-policy meta tags removed, a base for the
 * preview address (when there is one) and the pointer script that speaks with `token`.
 */
export function instrumentHtml(text: string, options: { token: string; previewUrl?: string | null }): InstrumentedHtml {
  const doc = parse(text, { sourceCodeLocationInfo: true });
  const regions: HtmlRegion[] = [];
  const edits: Edit[] = [];
  let head: Element | undefined;
  let htmlEl: Element | undefined;
  let body: Element | undefined;
  for (const el of elementsOf(doc)) {
    const loc = el.sourceCodeLocation;
    if (el.tagName === "head") head ??= el;
    else if (el.tagName === "html") htmlEl ??= el;
    else if (el.tagName === "body") body ??= el;
    if (!loc) continue;
    if (el.tagName === "meta" && attrOf(el, "http-equiv")?.trim().toLowerCase() === "content-security-policy") {
      edits.push({ at: loc.startOffset, remove: loc.endOffset - loc.startOffset, insert: "" });
      continue;
    }
    if (!REGION_TAGS.has(el.tagName) || !loc.startTag || typeof loc.endOffset !== "number") continue;
    const point = attributePoint(text, el);
    if (point == null) continue;
    edits.push({ at: point, remove: 0, insert: ` data-orv-rid="${regions.length}"` });
    regions.push({ start: loc.startOffset, end: loc.endOffset, tag: el.tagName });
  }

  if (options.previewUrl) {
    const opening = head?.sourceCodeLocation?.startTag ?? htmlEl?.sourceCodeLocation?.startTag;
    // At the very start a base would come before the doctype and put the page in quirks mode.
    const doctype = doc.childNodes.find((n) => n.nodeName === "#documentType")?.sourceCodeLocation;
    const at = opening?.endOffset ?? doctype?.endOffset ?? 0;
    edits.push({ at, remove: 0, insert: `<base href="${escapeAttr(previewBase(options.previewUrl))}">` });
  }
  const bodyEnd = body?.sourceCodeLocation?.endTag?.startOffset;
  edits.push({ at: bodyEnd ?? text.length, remove: 0, insert: `<script>${annotateScript(options.token)}</script>` });

  // From the last edit to the first, so that every earlier offset stays where it was; at one
  // point a removal (of what follows it) goes first, and insertions keep their order.
  const ordered = edits.map((e, i) => ({ e, i })).sort((a, b) => b.e.at - a.e.at || b.e.remove - a.e.remove || b.i - a.i);
  let html = text;
  for (const { e } of ordered) html = html.slice(0, e.at) + e.insert + html.slice(e.at + e.remove);
  return { html, regions };
}

/**
 * The script put into the framed page: it highlights the region under the pointer (and puts its
 * inline style back when the pointer leaves it), takes every click before the page does, and
 * posts to the parent the clicked region's number and rectangle, or a dismissal when the click
 * was outside any region; it announces itself once it runs.
 */
export function annotateScript(token: string): string {
  const id = JSON.stringify({ source: ANNOTATE_SOURCE, token });
  return `(function () {
  var ID = ${id};
  function post(message) {
    message.source = ID.source;
    message.token = ID.token;
    try { window.parent.postMessage(message, "*"); } catch (e) {}
  }
  function regionOf(target) {
    var el = target;
    while (el && el.nodeType !== 1) el = el.parentNode;
    return el && el.closest ? el.closest("[data-orv-rid]") : null;
  }
  var current = null;
  var saved = null;
  function restore() {
    if (!current) return;
    if (saved === null) current.removeAttribute("style");
    else current.setAttribute("style", saved);
    current = null;
  }
  function highlight(el) {
    if (el === current) return;
    restore();
    if (!el) return;
    current = el;
    saved = el.getAttribute("style");
    el.style.outline = "2px solid #2383e2";
    el.style.outlineOffset = "1px";
    el.style.background = "rgba(35,131,226,0.07)";
    el.style.cursor = "pointer";
  }
  document.addEventListener("pointerover", function (e) { highlight(regionOf(e.target)); }, true);
  document.addEventListener("pointerout", function (e) { if (!e.relatedTarget) restore(); }, true);
  window.addEventListener("click", function (e) {
    e.preventDefault();
    e.stopPropagation();
    e.stopImmediatePropagation();
    var el = regionOf(e.target);
    if (!el) { post({ dismiss: true }); return; }
    var r = el.getBoundingClientRect();
    post({ rid: Number(el.getAttribute("data-orv-rid")), rect: { left: r.left, top: r.top, width: r.width, height: r.height } });
  }, true);
  post({ ready: true });
})();`;
}

export type AnnotateMessage =
  | { kind: "ready" }
  | { kind: "dismiss" }
  | { kind: "region"; rid: number; rect: { left: number; top: number; width: number; height: number } };

const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

/** The pointer script's message in `data`, when it carries this viewer's source and token and is well formed; else null. */
export function readAnnotateMessage(data: unknown, token: string): AnnotateMessage | null {
  if (typeof data !== "object" || data === null) return null;
  const m = data as Record<string, unknown>;
  if (m.source !== ANNOTATE_SOURCE || m.token !== token) return null;
  if (m.ready === true) return { kind: "ready" };
  if (m.dismiss === true) return { kind: "dismiss" };
  const rect = m.rect as Record<string, unknown> | null | undefined;
  if (!Number.isInteger(m.rid) || (m.rid as number) < 0 || typeof rect !== "object" || rect === null) return null;
  const { left, top, width, height } = rect;
  if (![left, top, width, height].every(finite)) return null;
  return { kind: "region", rid: m.rid as number, rect: { left, top, width, height } as { left: number; top: number; width: number; height: number } };
}

/** A region's text as the edit box quotes it: tags replaced by blanks, white space collapsed. */
export function regionText(text: string, region: HtmlRegion): string {
  return collapseWhiteSpace(text.slice(region.start, region.end).replace(/<[^>]*>/g, " "));
}

export function collapseWhiteSpace(text: string): string {
  return text.replace(/\s+/g, " ").trim();
}

/** The text with the range [start, end) replaced. */
export function spliceText(text: string, range: { start: number; end: number }, replacement: string): string {
  return text.slice(0, range.start) + replacement + text.slice(range.end);
}

/** The preview address with the reload counter: "?v=<n>", or "&v=<n>" when it has a query already. */
export function reloadUrl(previewUrl: string, n: number): string {
  const hash = previewUrl.indexOf("#");
  const [url, fragment] = hash < 0 ? [previewUrl, ""] : [previewUrl.slice(0, hash), previewUrl.slice(hash)];
  return `${url}${url.includes("?") ? "&" : "?"}v=${n}${fragment}`;
}
