// The host's `unfurl`: a web address's link preview, for the editor's link cards and the
// Markdown viewer's. Answered from memory (one promise per address for the life of the page),
// else from the results kept in local storage for 14 days, else asked of up to three sources in
// turn: the local bridge (in the browser, when one is connected), the link-preview service and
// the page-reader service (each only when its address is set). The two outside services are
// asked only about public http(s) addresses: a link into this computer or its network, and any
// token in its query, never leaves the machine (the bridge, which checks addresses itself, may
// still be asked). A complete answer ends the search; the others are merged. Every lookup ends
// with a record: at the least the host name as title and site name. Failures of sources and of
// storage are never seen by the caller.
import { isDesktop, isPublicHttpUrl, readBridgeConnection, serviceAddress, type BridgeConnection } from "@/lib/client";

import { pageYields, readPage } from "./pageReader";
import { answerOf, hostLabel, isComplete, isWorthStoring, mergeAnswers, type LinkPreview, type PreviewAnswer } from "./preview";

export const UNFURL_CACHE_KEY = "orvane:unfurl-cache:v1";
/** How long a kept preview answers: 14 days. */
export const UNFURL_MAX_AGE_MS = 1_209_600_000;
/** How many kept previews there are at most (the newest). */
export const UNFURL_CACHE_LIMIT = 800;
/** How long the page reader is waited for. */
export const PAGE_READER_TIMEOUT_MS = 20_000;
/** How much of the page reader's answer is read. */
export const PAGE_READER_MAX_CHARS = 120_000;
/** How long the bridge and the link-preview service are waited for. */
export const SOURCE_TIMEOUT_MS = 25_000;

export interface UnfurlDeps {
  fetch: typeof fetch;
  now: () => number;
  /** The storage previews are kept in; null when there is none. */
  storage: () => Storage | null;
  /** The connected bridge, or null (always null on the desktop). */
  bridge: () => Promise<BridgeConnection | null>;
  /** The link-preview service's endpoint ("" when off). */
  linkPreview: () => string;
  /** The page-reader service's endpoint ("" when off). */
  pageReader: () => string;
}

export type Unfurl = (url: string) => Promise<LinkPreview>;

const realDeps: UnfurlDeps = {
  fetch: (...args) => fetch(...args),
  now: () => Date.now(),
  storage: () => {
    try {
      return typeof localStorage === "undefined" ? null : localStorage;
    } catch {
      return null;
    }
  },
  bridge: async () => (isDesktop() ? null : readBridgeConnection()),
  linkPreview: () => serviceAddress("linkPreview"),
  pageReader: () => serviceAddress("pageReader"),
};

interface Kept {
  p: LinkPreview;
  t: number;
}

function readKept(deps: UnfurlDeps): Record<string, Kept> {
  try {
    const parsed: unknown = JSON.parse(deps.storage()?.getItem(UNFURL_CACHE_KEY) ?? "null");
    return typeof parsed === "object" && parsed !== null && !Array.isArray(parsed) ? (parsed as Record<string, Kept>) : {};
  } catch {
    return {};
  }
}

const isKept = (v: unknown): v is Kept =>
  typeof v === "object" &&
  v !== null &&
  typeof (v as Kept).t === "number" &&
  typeof (v as Kept).p === "object" &&
  (v as Kept).p !== null &&
  typeof (v as Kept).p.title === "string";

/** A fetch given up after `ms` milliseconds. */
async function fetchWithin(deps: UnfurlDeps, ms: number, input: string, init: RequestInit = {}): Promise<Response> {
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), ms);
  try {
    return await deps.fetch(input, { ...init, signal: abort.signal });
  } finally {
    clearTimeout(timer);
  }
}

async function askBridge(deps: UnfurlDeps, url: string): Promise<PreviewAnswer | null> {
  const conn = await deps.bridge();
  if (!conn) return null;
  const res = await fetchWithin(deps, SOURCE_TIMEOUT_MS, `${conn.url}/api/unfurl?url=${encodeURIComponent(url)}`, {
    headers: { Authorization: `Bearer ${conn.token}` },
  });
  if (!res.ok) return null;
  return answerOf(await res.json());
}

async function askLinkPreview(deps: UnfurlDeps, url: string): Promise<PreviewAnswer | null> {
  const endpoint = deps.linkPreview().replace(/\/+$/, "");
  if (!endpoint || !isPublicHttpUrl(url)) return null;
  const res = await fetchWithin(deps, SOURCE_TIMEOUT_MS, `${endpoint}${endpoint.includes("?") ? "&" : "/?"}url=${encodeURIComponent(url)}`);
  if (!res.ok) return null;
  const body = (await res.json()) as { status?: unknown; data?: Record<string, unknown> | null };
  if (body?.status !== "success" || body.data == null || typeof body.data !== "object") return null;
  const d = body.data;
  const urlOf = (v: unknown) => (typeof v === "object" && v !== null ? (v as { url?: unknown }).url : undefined);
  return answerOf({ title: d.title, description: d.description, image: urlOf(d.image), favicon: urlOf(d.logo), siteName: d.publisher });
}

async function askPageReader(deps: UnfurlDeps, url: string): Promise<PreviewAnswer | null> {
  const endpoint = deps.pageReader();
  if (!endpoint || !isPublicHttpUrl(url)) return null;
  const res = await fetchWithin(deps, PAGE_READER_TIMEOUT_MS, `${endpoint.replace(/\/+$/, "")}/${url}`, {
    headers: { Accept: "text/html", "X-Return-Format": "html" },
  });
  if (!res.ok) return null;
  const fields = readPage((await res.text()).slice(0, PAGE_READER_MAX_CHARS), url);
  return pageYields(fields) ? fields : null;
}

/** A source asked without letting its failure out. */
async function quietly(ask: () => Promise<PreviewAnswer | null>): Promise<PreviewAnswer | null> {
  try {
    return await ask();
  } catch {
    return null;
  }
}

async function lookUp(deps: UnfurlDeps, url: string): Promise<LinkPreview> {
  const host = hostLabel(url);
  const answers: PreviewAnswer[] = [];
  const bridge = await quietly(() => askBridge(deps, url));
  if (bridge) {
    const laid = { title: host, siteName: host, ...bridge };
    if (isComplete(laid, host)) return mergeAnswers(url, host, [laid]);
    answers.push(laid);
  }
  const service = await quietly(() => askLinkPreview(deps, url));
  if (service) {
    answers.push(service);
    if (isComplete(service, host)) return mergeAnswers(url, host, answers);
  }
  const page = await quietly(() => askPageReader(deps, url));
  if (page) answers.push(page);
  return mergeAnswers(url, host, answers);
}

function keep(deps: UnfurlDeps, url: string, preview: LinkPreview): void {
  try {
    const storage = deps.storage();
    if (!storage) return;
    const now = deps.now();
    const entries = Object.entries(readKept(deps)).filter(([u, k]) => u !== url && isKept(k) && now - k.t < UNFURL_MAX_AGE_MS);
    entries.push([url, { p: preview, t: now }]);
    entries.sort((a, b) => b[1].t - a[1].t);
    storage.setItem(UNFURL_CACHE_KEY, JSON.stringify(Object.fromEntries(entries.slice(0, UNFURL_CACHE_LIMIT))));
  } catch {
    // a full or missing storage keeps nothing
  }
}

/** An `unfurl` with its own memory, over the given sources (the real ones by default). */
export function createUnfurl(overrides: Partial<UnfurlDeps> = {}): Unfurl {
  const deps: UnfurlDeps = { ...realDeps, ...overrides };
  const memory = new Map<string, Promise<LinkPreview>>();
  return (url: string) => {
    let found = memory.get(url);
    if (!found) {
      found = (async () => {
        const kept = readKept(deps)[url];
        if (isKept(kept) && deps.now() - kept.t < UNFURL_MAX_AGE_MS) return kept.p;
        const preview = await lookUp(deps, url);
        if (isWorthStoring(preview, hostLabel(url))) keep(deps, url, preview);
        return preview;
      })().catch(() => mergeAnswers(url, hostLabel(url), []));
      memory.set(url, found);
    }
    return found;
  };
}

/** The window's `unfurl`: one memory for every editor and viewer of the page. */
export const unfurl: Unfurl = createUnfurl();

/** The AI features' name for the window's `unfurl`. */
export const linkPreview: Unfurl = unfurl;
