// A web page's HTML read as text, without rendering it: for the models (page to text) and for the
// search engines' result pages, whose links are kept in Markdown form for the result parser.
// Script, style, noscript, svg, template, head and iframe elements go with their content; the
// ends of blocks become line breaks, every other tag a space; the common character references
// are decoded; each line's white space is collapsed and empty lines are dropped.

// Tags end at the first ">", and never reach past the next "<": a page full of stray "<" is read
// in one pass.
const DROPPED = /<(script|style|noscript|svg|template|head|iframe)\b([^<>]*)>/gi;
const BLOCK_ENDS = /<\/(?:p|div|li|tr|h[1-6]|section|article|ul|ol|table|header|footer|nav|blockquote)\s*>|<br\b[^<>]*>/gi;
const TAG = /<[^<>]*>/g;

/**
 * `html` with each element that `open` finds (its start tag, with the element's name and
 * attributes as groups 1 and 2, up to the first end tag of that name) replaced by what `by` gives;
 * an element never closed stays as it is. One pass: once a name has no end tag after some point,
 * no later start tag looks for one.
 */
function replaceElements(html: string, open: RegExp, by: (attributes: string, inner: string) => string): string {
  const neverClosedFrom = new Map<string, number>();
  let out = "";
  let copied = 0;
  open.lastIndex = 0;
  for (let m = open.exec(html); m; m = open.exec(html)) {
    const name = m[1].toLowerCase();
    const innerStart = m.index + m[0].length;
    if ((neverClosedFrom.get(name) ?? Infinity) <= innerStart) continue;
    const close = new RegExp(`</${name}\\s*>`, "gi");
    close.lastIndex = innerStart;
    const end = close.exec(html);
    if (!end) {
      neverClosedFrom.set(name, innerStart);
      continue;
    }
    out += html.slice(copied, m.index) + by(m[2] ?? "", html.slice(innerStart, end.index));
    copied = end.index + end[0].length;
    open.lastIndex = copied;
  }
  return out + html.slice(copied);
}

/** The elements whose content is never text removed, and the ends of blocks made line breaks. */
function blocks(html: string): string {
  return replaceElements(html, DROPPED, () => " ").replace(BLOCK_ENDS, "\n");
}

/**
 * `text` with &nbsp; (a space), &amp;, &lt;, &gt;, &quot;, &#39;, &apos; and then numeric
 * references (hexadecimal and decimal) decoded, one after the other in that order.
 */
export function decodePageEntities(text: string): string {
  return text
    .replace(/&nbsp;/gi, " ")
    .replace(/&amp;/gi, "&")
    .replace(/&lt;/gi, "<")
    .replace(/&gt;/gi, ">")
    .replace(/&quot;/gi, '"')
    .replace(/&#39;/g, "'")
    .replace(/&apos;/gi, "'")
    .replace(/&#[xX]([0-9a-fA-F]{1,6});/g, (whole, hex: string) => codePoint(parseInt(hex, 16)) ?? whole)
    .replace(/&#([0-9]{1,7});/g, (whole, dec: string) => codePoint(parseInt(dec, 10)) ?? whole);
}

function codePoint(code: number): string | undefined {
  if (code === 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return undefined;
  return String.fromCodePoint(code);
}

/** Tags made spaces, references decoded, each line's white space collapsed, empty lines dropped. */
function linesOf(text: string): string {
  return decodePageEntities(text.replace(TAG, " "))
    .split(/\r\n|\r|\n/)
    .map((line) => line.replace(/\s+/g, " ").trim())
    .filter((line) => line !== "")
    .join("\n");
}

/** The readable text of an HTML page. */
export function pageToText(html: string): string {
  return linesOf(blocks(html));
}

/** How much of a results page is read. */
export const RESULTS_PAGE_MAX_CHARS = 300_000;

const ANCHOR = /<(a)\b([^<>]*)>/gi;
const HREF = /(?:^|\s)href\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'>]+))/i;
const NO_TARGET = /^(?:#|javascript:|mailto:|tel:|data:)/i;

/** An anchor's href resolved against the page, when it is an http(s) address. */
function anchorTarget(attributes: string, pageUrl: string): string | undefined {
  const m = HREF.exec(attributes);
  if (!m) return undefined;
  const href = decodePageEntities(m[1] ?? m[2] ?? m[3] ?? "").trim();
  if (href === "" || NO_TARGET.test(href)) return undefined;
  try {
    const url = new URL(href, pageUrl);
    return url.protocol === "http:" || url.protocol === "https:" ? url.href : undefined;
  } catch {
    return undefined;
  }
}

/** An anchor's text: tags made spaces, references decoded, white space collapsed, brackets made spaces. */
function anchorText(inner: string): string {
  return decodePageEntities(inner.replace(TAG, " ")).replace(/[[\]]/g, " ").replace(/\s+/g, " ").trim();
}

/**
 * A results page (its first 300,000 characters) as text whose links are Markdown links
 * "[text](url)", each with a space on either side; an anchor without a usable target or text
 * leaves its text.
 */
export function resultsPageToMarkdown(html: string, pageUrl: string): string {
  const linked = replaceElements(blocks(html.slice(0, RESULTS_PAGE_MAX_CHARS)), ANCHOR, (attributes, inner) => {
    const text = anchorText(inner);
    const target = anchorTarget(attributes, pageUrl);
    return target && text ? ` [${text}](${target}) ` : ` ${text} `;
  });
  return linesOf(linked);
}
