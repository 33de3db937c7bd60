// What a web page says about itself for a link preview, read from its HTML without rendering it:
// the title (og:title, twitter:title, else the <title> element), the description
// (og:description, twitter:description, description), the image (og:image:secure_url,
// og:image:url, og:image, twitter:image, twitter:image:src), the site name (og:site_name) and the
// icon (the first <link> whose rel contains "icon"). Meta tags are read by their `property` or
// `name`, attributes in any order and quoted either way; comments and the text of scripts and
// style sheets are skipped. Values are trimmed with runs of white space made one blank, and the
// common character references decoded. The bridge reads pages by the same rules.

export interface PageFields {
  title?: string;
  description?: string;
  /** Absolute http(s) addresses. */
  image?: string;
  favicon?: string;
  siteName?: string;
}

const NAMED: Record<string, string> = { amp: "&", lt: "<", gt: ">", quot: '"', apos: "'", nbsp: " " };

/** `text` with &amp; &lt; &gt; &quot; &#39; &apos; &nbsp; (a space) and numeric references decoded, in one pass. */
export function decodeEntities(text: string): string {
  return text.replace(/&(#[xX][0-9a-fA-F]{1,6}|#[0-9]{1,7}|[a-zA-Z]+);/g, (whole, body: string) => {
    if (body[0] !== "#") return NAMED[body] ?? whole;
    const code = body[1] === "x" || body[1] === "X" ? parseInt(body.slice(2), 16) : parseInt(body.slice(1), 10);
    if (code === 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return whole;
    return String.fromCodePoint(code);
  });
}

const clean = (text: string) =>
  decodeEntities(text)
    .replace(/[ \t\n\r\f]+/g, " ")
    .trim();

/** `reference` resolved against `base`, when the result is an http(s) address. */
export function resolveHttpUrl(base: string, reference: string): string | undefined {
  if (!reference) return undefined;
  try {
    const url = new URL(reference, base);
    return url.protocol === "http:" || url.protocol === "https:" ? url.href : undefined;
  } catch {
    return undefined;
  }
}

type Attributes = Map<string, string>;
const RAW_TEXT = new Set(["script", "style", "title", "textarea", "template"]);
const SPACE = /[ \t\n\r\f]/;

/** Calls `visit` for each start tag (lower-case name, attributes with lower-case names; the text of <title>). */
function scanTags(html: string, visit: (name: string, attributes: Attributes, text: string) => void): void {
  const lower = html.toLowerCase();
  const n = html.length;
  let i = 0;
  while ((i = html.indexOf("<", i)) !== -1) {
    if (html.startsWith("<!--", i)) {
      const end = html.indexOf("-->", i + 4);
      if (end === -1) return;
      i = end + 3;
      continue;
    }
    if (i + 1 >= n) return;
    const next = html[i + 1];
    if (next === "!" || next === "?" || next === "/") {
      const end = html.indexOf(">", i + 1);
      if (end === -1) return;
      i = end + 1;
      continue;
    }
    if (!/[A-Za-z]/.test(next)) {
      i++;
      continue;
    }
    let j = i + 1;
    while (j < n && !SPACE.test(html[j]) && html[j] !== ">" && html[j] !== "/") j++;
    const name = lower.slice(i + 1, j);
    const attributes: Attributes = new Map();
    while (j < n) {
      while (j < n && (SPACE.test(html[j]) || html[j] === "/")) j++;
      if (j >= n) break;
      if (html[j] === ">") {
        j++;
        break;
      }
      let start = j;
      while (j < n && !SPACE.test(html[j]) && html[j] !== "=" && html[j] !== ">" && html[j] !== "/") j++;
      const attribute = lower.slice(start, j);
      while (j < n && SPACE.test(html[j])) j++;
      let value = "";
      if (html[j] === "=") {
        j++;
        while (j < n && SPACE.test(html[j])) j++;
        const quote = html[j];
        if (quote === '"' || quote === "'") {
          let close = html.indexOf(quote, j + 1);
          if (close === -1) close = n;
          value = html.slice(j + 1, close);
          j = close + 1;
        } else {
          start = j;
          while (j < n && !SPACE.test(html[j]) && html[j] !== ">") j++;
          value = html.slice(start, j);
        }
      }
      if (attribute && !attributes.has(attribute)) attributes.set(attribute, value);
    }
    let text = "";
    if (RAW_TEXT.has(name)) {
      let end = lower.indexOf(`</${name}`, j);
      if (end === -1) end = n;
      text = html.slice(j, end);
      j = end;
    }
    visit(name, attributes, name === "title" ? text : "");
    i = j;
  }
}

/** The preview fields of `html`, its image and icon resolved against `pageUrl`. */
export function readPage(html: string, pageUrl: string): PageFields {
  const meta = new Map<string, string>();
  const icons: string[] = [];
  let titleElement: string | undefined;
  scanTags(html, (name, attributes, text) => {
    if (name === "meta") {
      const key = (attributes.get("property") || attributes.get("name") || "")
        .toLowerCase()
        .replace(/[ \t\n\r\f]+/g, " ")
        .trim();
      const content = attributes.get("content");
      if (key && content != null) {
        const value = clean(content);
        if (value && !meta.has(key)) meta.set(key, value);
      }
    } else if (name === "link") {
      const rel = attributes.get("rel");
      const href = attributes.get("href");
      if (rel != null && href != null && rel.toLowerCase().includes("icon")) icons.push(clean(href));
    } else if (name === "title" && titleElement === undefined) {
      titleElement = clean(text);
    }
  });
  const first = (...keys: string[]) => keys.map((k) => meta.get(k)).find((v) => v != null);
  const fields: PageFields = {};
  const title = first("og:title", "twitter:title") ?? titleElement;
  if (title) fields.title = title;
  const description = first("og:description", "twitter:description", "description");
  if (description) fields.description = description;
  for (const key of ["og:image:secure_url", "og:image:url", "og:image", "twitter:image", "twitter:image:src"]) {
    const image = resolveHttpUrl(pageUrl, meta.get(key) ?? "");
    if (image) {
      fields.image = image;
      break;
    }
  }
  const siteName = meta.get("og:site_name");
  if (siteName) fields.siteName = siteName;
  for (const icon of icons) {
    const favicon = resolveHttpUrl(pageUrl, icon);
    if (favicon) {
      fields.favicon = favicon;
      break;
    }
  }
  return fields;
}

/** Whether a page said anything worth a preview: a title, a description or an image. */
export function pageYields(fields: PageFields): boolean {
  return Boolean(fields.title || fields.description || fields.image);
}
