// Web pages for the AI features: a page fetched as text (`fetchPage`) and a page's readable text
// (`readPage`). Only public http(s) addresses are fetched or handed to the page-reader service
// (`isPublicHttpUrl`). On the desktop a page comes through the back end's `http_fetch_text`, in
// the browser through the local bridge's /api/fetch-text; when that road cannot reach the page
// (no connection, a time-out, an error status) the web view asks for it directly. An address the
// back end or the bridge refuses to fetch (it resolved into this computer or its network) is not
// asked for any other way. Nothing here throws: a failure is no page.
import {
  errorText,
  invoke,
  isDesktop,
  isPublicHttpUrl,
  readBridgeConnection,
  REFUSED_ADDRESS,
  serviceAddress,
  type BridgeConnection,
} from "@/lib/client";

import { pageToText } from "./pageText";

/** A page's text: at most 1,500,000 characters, HTML or plain text. */
export interface PageText {
  content: string;
  format: "html" | "text";
}

/** A page's readable text for a model: at most 8,000 characters; ok false with "" when none came. */
export interface ReadablePage {
  text: string;
  ok: boolean;
}

export const PAGE_MAX_CHARS = 1_500_000;
export const READABLE_MAX_CHARS = 8_000;
export const BRIDGE_FETCH_TIMEOUT_MS = 25_000;
export const DIRECT_FETCH_TIMEOUT_MS = 20_000;
export const READER_TIMEOUT_MS = 20_000;

const PAGE_ACCEPT = "text/html,application/xhtml+xml,text/plain;q=0.9,*/*;q=0.8";
const PAGE_LANGUAGE = "ko,en;q=0.8";

export interface WebDeps {
  fetch: typeof fetch;
  /** The desktop's `http_fetch_text`; null off the desktop. */
  backEnd: () => ((url: string) => Promise<unknown>) | null;
  /** The connected bridge (never on the desktop), or null. */
  bridge: () => Promise<BridgeConnection | null>;
  /** The page-reader service's base address ("" when off). */
  pageReader: () => string;
}

export const realWebDeps: WebDeps = {
  fetch: (...args) => fetch(...args),
  backEnd: () => (isDesktop() ? (url) => invoke("http_fetch_text", { url }) : null),
  bridge: async () => (isDesktop() ? null : readBridgeConnection()),
  pageReader: () => serviceAddress("pageReader"),
};

/** An answer read whole: its status, content type and body text. */
export interface Fetched {
  ok: boolean;
  status: number;
  contentType: string;
  text: string;
}

/** A GET given up after `ms` milliseconds, its body read within the same bound. */
export async function fetchWithin(deps: WebDeps, ms: number, input: string, headers: Record<string, string>): Promise<Fetched> {
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), ms);
  try {
    const res = await deps.fetch(input, { headers, signal: abort.signal });
    const text = await res.text();
    return { ok: res.ok, status: res.status, contentType: res.headers.get("Content-Type") ?? "", text };
  } finally {
    clearTimeout(timer);
  }
}

const jsonOf = (text: string): unknown => {
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
};

const isRefusal = (message: string) => message.includes(REFUSED_ADDRESS);

/** What the back end or the bridge answered: a page, a refusal, or nothing usable. */
type Relayed = { page: PageText } | "refused" | null;

function formatOf(contentType: string, content: string): PageText["format"] {
  return /html|xml/i.test(contentType) || /^\s*(?:<!doctype|<html)/i.test(content) ? "html" : "text";
}

function pageOf(contentType: string, body: string): PageText | null {
  if (body.trim() === "") return null;
  const content = body.slice(0, PAGE_MAX_CHARS);
  return { content, format: formatOf(contentType, content) };
}

/** An `HttpTextResponse` (or the bridge's {error}) read as a page, a refusal or nothing. */
function readRelayed(value: unknown): Relayed {
  if (typeof value !== "object" || value === null) return null;
  const v = value as Record<string, unknown>;
  if (v.error != null) return isRefusal(String(v.error)) ? "refused" : null;
  if (typeof v.status !== "number" || v.status < 200 || v.status > 299 || typeof v.body !== "string") return null;
  const page = pageOf(typeof v.contentType === "string" ? v.contentType : "", v.body);
  return page ? { page } : null;
}

async function throughBackEnd(deps: WebDeps, url: string): Promise<Relayed> {
  const backEnd = deps.backEnd();
  if (backEnd) {
    try {
      return readRelayed(await backEnd(url));
    } catch (error) {
      return isRefusal(errorText(error)) ? "refused" : null;
    }
  }
  const conn = await deps.bridge().catch(() => null);
  if (!conn) return null;
  try {
    const res = await fetchWithin(deps, BRIDGE_FETCH_TIMEOUT_MS, `${conn.url}/api/fetch-text?url=${encodeURIComponent(url)}`, {
      Authorization: `Bearer ${conn.token}`,
    });
    const body = jsonOf(res.text);
    // a refusal is answered as {error}, with any status
    if (typeof body === "object" && body !== null && isRefusal(String((body as { error?: unknown }).error ?? ""))) return "refused";
    return res.ok ? readRelayed(body) : null;
  } catch {
    return null;
  }
}

async function direct(deps: WebDeps, url: string): Promise<PageText | null> {
  try {
    const res = await fetchWithin(deps, DIRECT_FETCH_TIMEOUT_MS, url, { Accept: PAGE_ACCEPT, "Accept-Language": PAGE_LANGUAGE });
    return res.ok ? pageOf(res.contentType, res.text) : null;
  } catch {
    return null;
  }
}

/** The page at a public http(s) address as text; null when it is not one or nothing usable came. */
export async function fetchPageWith(deps: WebDeps, url: string): Promise<PageText | null> {
  try {
    if (!isPublicHttpUrl(url)) return null;
    const relayed = await throughBackEnd(deps, url);
    if (relayed === "refused") return null;
    if (relayed) return relayed.page;
    return await direct(deps, url);
  } catch {
    return null;
  }
}

/** The page-reader service's Markdown of a public address; "" when the service is off, fails or answers nothing. */
export async function readerMarkdown(deps: WebDeps, url: string): Promise<string> {
  const reader = deps.pageReader().replace(/\/+$/, "");
  if (reader === "" || !isPublicHttpUrl(url)) return "";
  try {
    const res = await fetchWithin(deps, READER_TIMEOUT_MS, `${reader}/${url}`, { Accept: "text/plain", "X-Return-Format": "markdown" });
    return res.ok ? res.text : "";
  } catch {
    return "";
  }
}

const NOTHING: ReadablePage = { text: "", ok: false };

/** A page's readable text: the page reader's Markdown, else the fetched page as text. */
export async function readPageWith(deps: WebDeps, url: string): Promise<ReadablePage> {
  try {
    if (!/^https?:\/\//i.test(url)) return NOTHING;
    const markdown = (await readerMarkdown(deps, url)).trim();
    if (markdown !== "") return { text: markdown.slice(0, READABLE_MAX_CHARS), ok: true };
    const page = await fetchPageWith(deps, url);
    if (!page) return NOTHING;
    const text = (page.format === "html" ? pageToText(page.content) : page.content).trim();
    return text === "" ? NOTHING : { text: text.slice(0, READABLE_MAX_CHARS), ok: true };
  } catch {
    return NOTHING;
  }
}

/** The page at `url` as text, through the back end or the bridge, else directly; null for none. */
export const fetchPage = (url: string) => fetchPageWith(realWebDeps, url);

/** The readable text of the page at `url` (at most 8,000 characters). */
export const readPage = (url: string) => readPageWith(realWebDeps, url);
