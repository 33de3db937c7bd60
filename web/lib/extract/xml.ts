// Reading the XML of office and Hangul documents with patterns, no parser: the elements of a name
// (with or without a namespace prefix), their entity-decoded text, splitting at an element, and
// the order of numbered parts.

const escapeName = (name: string) => name.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
const PREFIX = "(?:[A-Za-z_][\\w.-]*:)?";

/** Entities decoded: the named five, hexadecimal and decimal code points (none outside Unicode), "&amp;" last. */
export function decodeEntities(text: string): string {
  if (!text.includes("&")) return text;
  const point = (n: number) => (Number.isFinite(n) && n >= 0 && n <= 0x10ffff ? String.fromCodePoint(n) : "");
  return text
    .replace(/&lt;/g, "<")
    .replace(/&gt;/g, ">")
    .replace(/&quot;/g, '"')
    .replace(/&apos;/g, "'")
    .replace(/&#x([0-9A-Fa-f]+);/g, (_, hex: string) => point(parseInt(hex, 16)))
    .replace(/&#(\d+);/g, (_, dec: string) => point(parseInt(dec, 10)))
    .replace(/&amp;/g, "&");
}

export interface XmlElement {
  /** The start tag's attributes as written (with the leading white space); "" for none. */
  attrs: string;
  /** The raw content between the tags. */
  inner: string;
}

const elementPatterns = new Map<string, RegExp>();

/** Every element named `name` (not self-closed), in order, non-greedy to the first matching end tag. */
export function elements(xml: string, name: string): XmlElement[] {
  let re = elementPatterns.get(name);
  if (!re) {
    const n = escapeName(name);
    re = new RegExp(`<${PREFIX}${n}(\\s[^>]*)?(?<!/)>([\\s\\S]*?)</${PREFIX}${n}>`, "g");
    elementPatterns.set(name, re);
  }
  const out: XmlElement[] = [];
  re.lastIndex = 0;
  for (let m = re.exec(xml); m; m = re.exec(xml)) out.push({ attrs: m[1] ?? "", inner: m[2] });
  return out;
}

/** The entity-decoded inner texts of the elements named `name`. */
export function elementTexts(xml: string, name: string): string[] {
  return elements(xml, name).map((e) => decodeEntities(e.inner));
}

/** The value of attribute `attr` in a start tag's attributes; null when absent. */
export function attribute(attrs: string, attr: string): string | null {
  const m = new RegExp(`\\s${escapeName(attr)}\\s*=\\s*(?:"([^"]*)"|'([^']*)')`).exec(attrs);
  return m ? decodeEntities(m[1] ?? m[2]) : null;
}

/**
 * The XML cut before every start tag of `name` (with or without prefix; a longer name such as
 * pPr for p never counts), without the part before the first.
 */
export function splitAt(xml: string, name: string): string[] {
  const re = new RegExp(`<${PREFIX}${escapeName(name)}(?=[\\s>/])`, "g");
  const starts: number[] = [];
  for (let m = re.exec(xml); m; m = re.exec(xml)) starts.push(m.index);
  return starts.map((at, i) => xml.slice(at, starts[i + 1] ?? xml.length));
}

/** The last number before the extension of a part's name (NaN without one). */
export function partNumber(name: string): number {
  const m = /(\d+)\.[^./]*$/.exec(name);
  return m ? Number(m[1]) : NaN;
}

/** The names that match `pattern`, by their part number (slide2 before slide10). */
export function numberedParts(names: Iterable<string>, pattern: RegExp): string[] {
  return [...names].filter((n) => pattern.test(n)).sort((a, b) => partNumber(a) - partNumber(b) || (a < b ? -1 : a > b ? 1 : 0));
}
