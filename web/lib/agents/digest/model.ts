// The link digest's records and pure rules: the settings it reads, the `LinkItem` codec, the link
// key (FNV-1a of the normalised address in base 36), video links and their stills, the extraction
// of a note's links, the summary file's name, the index note, and the cleaning of a model's HTML
// (unwrapped, cut to the document, and sanitised: no scripts, handlers, script addresses or
// outside loads, since the summary stands on outside pages).
import DOMPurify from "dompurify";

import { jsonStorage } from "@/lib/client";
import { isVideoServiceUrl, videoIdOf, videoThumbnail } from "@/lib/links";
import { FNV32_OFFSET, fnv32 } from "@/lib/hash";

import { isObject } from "../codec";

export const DEFAULT_DIGEST_FOLDER = "링크 정리";
export const INDEX_NOTE = "링크 모음.md";
export const ERROR_MAX = 200;

export interface DigestSettings {
  enabled: boolean;
  folder: string;
  analyze: boolean;
}

/** The digest's workspace settings: off by default, folder "링크 정리", analysis on. */
export function digestSettings(root: string): DigestSettings {
  const s = jsonStorage.get(`orvane:workspace-settings:${root}`);
  const v = isObject(s) ? s : {};
  const folder = typeof v.linkDigestFolder === "string" ? v.linkDigestFolder.trim().replace(/^\/+|\/+$/g, "") : "";
  return { enabled: v.linkDigestEnabled === true, folder: folder || DEFAULT_DIGEST_FOLDER, analyze: v.linkDigestAnalyze !== false };
}

export type LinkKind = "youtube" | "web";
export type LinkStatus = "pending" | "analyzed" | "failed";

export interface LinkItem {
  id: string;
  url: string;
  kind: LinkKind;
  title: string;
  description?: string;
  image?: string;
  siteName?: string;
  favicon?: string;
  sourceNotes: string[];
  status: LinkStatus;
  htmlRelPath?: string;
  analyzedAt?: string;
  error?: string;
  addedAt: string;
}

export interface LinkDigest {
  links: LinkItem[];
  lastScanAt: string | null;
}

export const STATUS_LABELS: Record<LinkStatus, string> = { pending: "수집됨", analyzed: "분석 완료", failed: "분석 실패" };

/**
 * The address as one link: without its fragment and a trailing "/". Only the scheme and the host
 * are lower-cased (the URL parser does that); the path and query keep their case, since
 * `?v=AbC` and `?v=abc` are different pages. Text that does not parse is only trimmed.
 */
export function normalizeUrl(url: string): string {
  const text = url.trim();
  const quick = plainNormalized(text);
  if (quick !== null) return quick;
  try {
    const u = new URL(text);
    u.hash = "";
    return u.toString().replace(/\/$/, "");
  } catch {
    return text.replace(/\/$/, "");
  }
}

// An address the URL parser would leave as it is but for the case of its scheme and host: ASCII
// host, no default port, no dot segments, only characters a URL keeps unencoded.
const PLAIN_URL = /^(https?):\/\/([A-Za-z0-9.-]+)(:\d{1,5})?([/?#][A-Za-z0-9\-._~!$&'()*+,;=:@/?%#]*)?$/;

/** The normalised form of a plain address without parsing it; null for any other. */
function plainNormalized(text: string): string | null {
  const m = PLAIN_URL.exec(text);
  if (!m) return null;
  const scheme = m[1].toLowerCase();
  const host = m[2].toLowerCase();
  const port = m[3] ?? "";
  if ((scheme === "http" && port === ":80") || (scheme === "https" && port === ":443") || port === ":" || /^:0\d/.test(port)) return null;
  if (host === "" || host.startsWith(".") || host.includes("..") || /^[0-9.]+$/.test(host)) return null;
  let rest = m[4] ?? "";
  if (/(^|\/)\.\.?(\/|$|[?#])/.test(rest.split(/[?#]/)[0]) || /%(?![0-9A-Fa-f]{2})/.test(rest)) return null;
  const hash = rest.indexOf("#");
  if (hash >= 0) rest = rest.slice(0, hash);
  if (!rest.startsWith("/")) rest = `/${rest}`;
  return `${scheme}://${host}${port}${rest}`.replace(/\/$/, "");
}

/** The link key of an address already normalised. */
export const keyId = (normalized: string) => (fnv32(FNV32_OFFSET, normalized) >>> 0).toString(36);

/** The link key: 32-bit FNV-1a of the normalised address, in base 36. */
export const linkId = (url: string) => keyId(normalizeUrl(url));

const hostOf = (url: string) => {
  try {
    return new URL(url).hostname.toLowerCase();
  } catch {
    return "";
  }
};

/** The host without a leading "www.". */
export const bareHost = (url: string) => hostOf(url).replace(/^www\./, "");

export const linkKind = (url: string): LinkKind => (isVideoServiceUrl(url) ? "youtube" : "web");

/** A video link's still image; undefined for other links. */
export function videoStill(url: string): string | undefined {
  const id = videoIdOf(url);
  return id ? videoThumbnail(id) : undefined;
}

const str = (v: unknown) => (typeof v === "string" && v.trim() ? v : undefined);

/** One stored link, repaired; null without an address. */
export function readLinkItem(v: unknown): LinkItem | null {
  if (!isObject(v)) return null;
  const url = str(v.url)?.trim();
  if (!url) return null;
  const kind: LinkKind = v.kind === "youtube" || v.kind === "web" ? v.kind : linkKind(url);
  const status: LinkStatus = v.status === "analyzed" || v.status === "failed" ? v.status : "pending";
  const notes = Array.isArray(v.sourceNotes) ? [...new Set(v.sourceNotes.filter((n): n is string => typeof n === "string" && n !== ""))] : [];
  const item: LinkItem = {
    id: str(v.id) ?? linkId(url),
    url,
    kind,
    title: str(v.title) ?? bareHost(url),
    sourceNotes: notes,
    status,
    addedAt: str(v.addedAt) ?? new Date(0).toISOString(),
  };
  for (const key of ["description", "image", "siteName", "favicon", "htmlRelPath", "analyzedAt"] as const) {
    const value = str(v[key]);
    if (value) item[key] = value;
  }
  const error = str(v.error);
  if (error) item.error = error.slice(0, ERROR_MAX);
  return item;
}

/** The digest as stored: invalid links dropped, the first of repeated ids kept. */
export function coerceLinkDigest(value: unknown): LinkDigest {
  const v = isObject(value) ? value : {};
  const seen = new Set<string>();
  const links: LinkItem[] = [];
  for (const raw of Array.isArray(v.links) ? v.links : []) {
    const item = readLinkItem(raw);
    if (!item || seen.has(item.id)) continue;
    seen.add(item.id);
    links.push(item);
  }
  return { links, lastScanAt: typeof v.lastScanAt === "string" ? v.lastScanAt : null };
}

// ---------------------------------------------------------------------------------------------
// extraction

export interface FoundLink {
  url: string;
  /** The normalised address. */
  key: string;
  /** The Markdown label, when the link had one. */
  title?: string;
}

const MARKDOWN_LINK = /(!?)\[([^\]\n]*)\]\(\s*<?(https?:\/\/[^\s>]+?)>?(?:\s+"[^"\n]*")?\s*\)/gi;
const BARE_URL = /https?:\/\/[^\s<>"'`\]}]+/gi;
const ASSET = /\.(png|jpe?g|gif|svg|webp|bmp|ico|css|m?js|json|woff2?|ttf|otf|map|pdf|zip|mp3|mp4|mov|wav|m4a)$/i;

/** A found address without trailing punctuation and an unbalanced closing parenthesis. */
export function trimUrl(url: string): string {
  let u = url;
  for (;;) {
    const last = u.slice(-1);
    if (".,;:!?'\"".includes(last) && last !== "") u = u.slice(0, -1);
    else if (last === ")" && (u.match(/\(/g)?.length ?? 0) < (u.match(/\)/g)?.length ?? 0)) u = u.slice(0, -1);
    else return u;
  }
}

const isAsset = (url: string) => ASSET.test(url.split(/[?#]/)[0]);

/** The web and video links of a note's text: labelled ones first, then bare ones; images, assets and repeats left out. */
export function extractLinks(text: string): FoundLink[] {
  const out: FoundLink[] = [];
  const seen = new Set<string>();
  const images = new Set<string>();
  const add = (raw: string, title?: string) => {
    const url = trimUrl(raw);
    const key = normalizeUrl(url);
    if (!/^https?:\/\/[^/]/i.test(url) || images.has(key) || seen.has(key) || isAsset(url)) return;
    seen.add(key);
    out.push(title?.trim() ? { url, key, title: title.trim() } : { url, key });
  };
  for (const m of text.matchAll(MARKDOWN_LINK)) {
    if (m[1] === "!") images.add(normalizeUrl(trimUrl(m[3])));
    else add(m[3], m[2]);
  }
  for (const m of text.matchAll(BARE_URL)) add(m[0]);
  return out;
}

// ---------------------------------------------------------------------------------------------
// files

/** The summary's file name: "<host slug>-<id>.html". */
export function summaryFileName(item: Pick<LinkItem, "url" | "id">): string {
  const slug =
    bareHost(item.url)
      .replace(/[^a-z0-9]+/gi, "-")
      .replace(/^-+|-+$/g, "")
      .toLowerCase() || "link";
  return `${slug}-${item.id}.html`;
}

/** The index note "링크 모음.md" of the digest folder. */
export function indexNote(links: readonly LinkItem[], folder: string): string {
  const lines = [
    "# 링크 정리",
    "",
    `> 워크스페이스 노트에서 자동 수집한 웹 · 유튜브 링크 모음입니다. 각 링크는 AI가 분석해 HTML 문서로 정리합니다. (폴더: \`${folder}\`)`,
    "",
  ];
  if (links.length === 0) lines.push("아직 수집된 링크가 없습니다.", "");
  const groups: Array<[string, LinkKind]> = [
    ["🎬 유튜브", "youtube"],
    ["🌐 웹페이지", "web"],
  ];
  for (const [label, kind] of groups) {
    const group = links.filter((l) => l.kind === kind);
    if (group.length === 0) continue;
    lines.push(`## ${label} · ${group.length}`, "");
    for (const l of group) {
      const title = l.status === "analyzed" && l.htmlRelPath ? `[${l.title}](${encodeURI(summaryFileName(l))})` : l.title;
      lines.push(`- ${title} — ${bareHost(l.url)} · ${STATUS_LABELS[l.status]}`, `  - ${l.url}`);
    }
    lines.push("");
  }
  return `${lines.join("\n").replace(/\n+$/, "")}\n`;
}

// ---------------------------------------------------------------------------------------------
// the model's HTML

const escapeHtml = (s: string) => s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");

/** The document of an answer: a fenced block unwrapped, cut from "<!doctype" or "<html" to the last "</html>"; else the text in a minimal page. */
export function extractHtml(answer: string): string {
  const fenced = /```(?:html)?[ \t]*\r?\n([\s\S]*?)```/i.exec(answer);
  const body = (fenced ? fenced[1] : answer).trim();
  const lower = body.toLowerCase();
  const starts = [lower.indexOf("<!doctype"), lower.indexOf("<html")].filter((i) => i >= 0);
  const end = lower.lastIndexOf("</html>");
  if (starts.length && end > Math.min(...starts)) return body.slice(Math.min(...starts), end + "</html>".length);
  return [
    "<!doctype html>",
    '<html lang="ko"><head><meta charset="utf-8"><title>링크 요약</title></head>',
    '<body style="font-family: sans-serif; line-height: 1.6; max-width: 760px; margin: 24px auto; padding: 0 16px; white-space: pre-wrap;">',
    escapeHtml(body),
    "</body></html>",
  ].join("\n");
}

const LOADING_ATTRS = ["src", "srcset", "poster", "background", "data", "action", "formaction", "xlink:href"];
const OUTSIDE = /^\s*(?:[a-z][a-z0-9+.-]*:|\/\/)/i;
const LOADS_CSS = /url\s*\(|@import|expression\s*\(/i;
const withoutLoads = (css: string) =>
  css
    .replace(/url\s*\([^)]*\)?/gi, "none")
    .replace(/@import[^;]*;?/gi, "")
    .replace(/expression\s*\([^)]*\)?/gi, "none");

/**
 * The document made safe to write and show: DOMPurify over the whole document without scripts,
 * frames, embeds, forms and handlers; no address that loads anything from outside (a "data:" image
 * is kept, a link to a page is kept), no `javascript:` address, no CSS that loads.
 */
export function sanitizeSummary(html: string): string {
  const purify = DOMPurify(typeof window === "undefined" ? undefined : window);
  purify.addHook("uponSanitizeAttribute", (_node, data) => {
    const name = data.attrName.toLowerCase();
    const value = data.attrValue ?? "";
    if (LOADING_ATTRS.includes(name) && OUTSIDE.test(value) && !/^\s*data:image\//i.test(value)) data.keepAttr = false;
    if (name === "href" && /^\s*(?:javascript|vbscript|data):/i.test(value)) data.keepAttr = false;
    if (name === "style" && LOADS_CSS.test(value)) data.attrValue = withoutLoads(value);
  });
  purify.addHook("uponSanitizeElement", (node, data) => {
    if (data.tagName === "style" && node.textContent && LOADS_CSS.test(node.textContent)) node.textContent = withoutLoads(node.textContent);
  });
  const clean = purify.sanitize(html, {
    WHOLE_DOCUMENT: true,
    ADD_TAGS: ["style", "meta"],
    FORBID_TAGS: [
      "script",
      "iframe",
      "frame",
      "object",
      "embed",
      "link",
      "base",
      "form",
      "input",
      "button",
      "textarea",
      "select",
      "applet",
      "portal",
    ],
    FORBID_ATTR: ["http-equiv", "ping"],
    ALLOW_UNKNOWN_PROTOCOLS: false,
  });
  purify.removeAllHooks();
  return `<!doctype html>\n${String(clean)}`;
}

/** The answer as the summary file's text. */
export const cleanSummary = (answer: string) => sanitizeSummary(extractHtml(answer));
