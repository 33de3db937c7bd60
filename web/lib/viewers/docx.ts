// Word documents (.docx) as HTML for the application's own page: converted by mammoth from an
// archive opened within the zip budget, then sanitised, since a document decides its link targets
// and (through an embedded style map) even element names. What stays: the document's text
// structure, pictures embedded as data URLs, links to http(s) addresses (opened outside, with no
// opener) and links to the document's own bookmarks; no scripts, event attributes, styles, forms,
// frames or other link schemes.
import type { DOMPurify as Purifier } from "dompurify";

import { openZip, storedZip } from "@/lib/zip";

/** Ids and names from the document are given this prefix so they can't shadow the page's own. */
export const DOC_ID_PREFIX = "user-content-";

const TAGS = [
  "p", "h1", "h2", "h3", "h4", "h5", "h6", "a", "img", "br", "hr", "strong", "b", "em", "i", "u", "s", "del", "sup", "sub",
  "ul", "ol", "li", "table", "thead", "tbody", "tfoot", "tr", "td", "th", "caption", "colgroup", "col", "blockquote", "pre",
  "code", "span", "div", "dl", "dt", "dd", "figure", "figcaption",
]; // prettier-ignore
const ATTRS = ["href", "src", "alt", "title", "id", "colspan", "rowspan"];

let purifier: Promise<Purifier> | null = null;

/** DOMPurify, loaded with the first document, with the link and picture rules hooked in. */
function loadPurifier(): Promise<Purifier> {
  purifier ??= import("dompurify").then((m) => {
    const DOMPurify = m.default;
    installHooks(DOMPurify);
    return DOMPurify;
  });
  return purifier;
}

function installHooks(DOMPurify: Purifier): void {
  DOMPurify.addHook("afterSanitizeAttributes", (node) => {
    if (node.nodeName === "A") {
      const href = node.getAttribute("href") ?? "";
      if (/^https?:\/\//i.test(href)) {
        node.setAttribute("target", "_blank");
        node.setAttribute("rel", "noopener noreferrer");
      } else if (!href.startsWith("#")) {
        node.removeAttribute("href");
      }
    } else if (node.nodeName === "IMG") {
      const src = node.getAttribute("src") ?? "";
      if (!/^data:image\//i.test(src)) node.removeAttribute("src");
    }
  });
}

/** `html` as it may be shown in the page (see above). */
export async function sanitizeDocumentHtml(html: string): Promise<string> {
  const DOMPurify = await loadPurifier();
  return DOMPurify.sanitize(html, {
    ALLOWED_TAGS: TAGS,
    ALLOWED_ATTR: ATTRS,
    ALLOW_DATA_ATTR: false,
    SANITIZE_NAMED_PROPS: true,
  });
}

/** The document's contents as sanitised HTML ("" for an empty document); throws when it can't be read. */
export async function docxToHtml(bytes: Uint8Array): Promise<string> {
  const archive = await storedZip(await openZip(bytes));
  const mod = await import("mammoth");
  const mammoth = mod.default ?? mod;
  // (mammoth's Node build, which the unit tests run, reads the archive from `buffer`)
  const input = { arrayBuffer: archive, buffer: archive } as { arrayBuffer: ArrayBuffer };
  const result = await mammoth.convertToHtml(input, { includeEmbeddedStyleMap: false, externalFileAccess: false });
  return (await sanitizeDocumentHtml(result.value)).trim();
}
