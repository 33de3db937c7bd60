import { readJsonArray } from "./jsonArray";
import { seal, unseal } from "./sealed";

/** A connection to the local bridge program. */
export interface BridgeConnection {
  url: string;
  token: string;
}

export interface BridgeRoot {
  name: string;
  path: string;
}

export const BRIDGE_KEY = "orvane:bridge";

/** Stored form: {url, sealedToken}; the older clear form {url, token} is still read (and resealed). */
type StoredBridge = { url: string; sealedToken?: string; token?: string };

export function normalizeBridgeUrl(url: string): string {
  return url.trim().replace(/\/+$/, "");
}

function readStored(): StoredBridge | null {
  try {
    const text = localStorage.getItem(BRIDGE_KEY);
    if (text == null) return null;
    const v: unknown = JSON.parse(text);
    if (!v || typeof v !== "object") return null;
    const { url, sealedToken, token } = v as Record<string, unknown>;
    if (typeof url !== "string") return null;
    if (typeof sealedToken === "string") return { url, sealedToken };
    if (typeof token === "string") return { url, token };
    return null;
  } catch {
    return null;
  }
}

/** Whether a bridge connection is stored; cheap and synchronous, read at every call. */
export function hasBridgeConnection(): boolean {
  return readStored() != null;
}

/**
 * The connection last opened and the stored text it was opened from (each request reads it), with
 * the connection itself once it has opened.
 */
let opened: { text: string; conn: Promise<BridgeConnection | null>; value?: BridgeConnection } | null = null;

function storedText(): string | null {
  try {
    return localStorage.getItem(BRIDGE_KEY);
  } catch {
    return null;
  }
}

/** The stored connection, or null. */
export function readBridgeConnection(): Promise<BridgeConnection | null> {
  const text = storedText();
  if (text != null && opened?.text === text) return opened.conn;
  const conn = openStored();
  if (text != null) {
    const mine: NonNullable<typeof opened> = { text, conn };
    opened = mine;
    // only a connection that opened is kept
    void conn.then(
      (c) => {
        if (c != null) mine.value = c;
        else if (opened === mine) opened = null;
      },
      () => {
        if (opened === mine) opened = null;
      },
    );
  }
  return conn;
}

async function openStored(): Promise<BridgeConnection | null> {
  const stored = readStored();
  if (!stored) return null;
  if (stored.sealedToken != null) {
    const token = await unseal(stored.sealedToken);
    return token == null ? null : { url: stored.url, token };
  }
  const conn = { url: stored.url, token: stored.token ?? "" };
  // A connection saved in clear by an earlier version: seal it in place.
  try {
    await writeSealed(conn);
  } catch {
    // keep the old form; it is still usable
  }
  return conn;
}

async function writeSealed(conn: BridgeConnection): Promise<void> {
  const sealedToken = await seal(conn.token);
  const text = JSON.stringify({ url: conn.url, sealedToken });
  localStorage.setItem(BRIDGE_KEY, text);
  opened = { text, conn: Promise.resolve({ ...conn }), value: { ...conn } };
}

/** Saves the connection (url trimmed and without trailing slashes, token trimmed). */
export async function saveBridgeConnection(conn: BridgeConnection): Promise<BridgeConnection> {
  const stored = { url: normalizeBridgeUrl(conn.url), token: conn.token.trim() };
  await writeSealed(stored);
  return stored;
}

export function clearBridgeConnection(): void {
  localStorage.removeItem(BRIDGE_KEY);
  opened = null;
}

/** GET <url>/api/fs/roots with the bearer token; fails with "bridge <status>". */
export async function listBridgeRoots(url: string, token: string): Promise<BridgeRoot[]> {
  const res = await fetch(`${normalizeBridgeUrl(url)}/api/fs/roots`, {
    headers: { Authorization: `Bearer ${token.trim()}` },
  });
  if (!res.ok) throw new Error(`bridge ${res.status}`);
  const body = (await res.json()) as { roots?: BridgeRoot[] };
  return Array.isArray(body?.roots) ? body.roots : [];
}

/** A failed bridge request; `status` is the HTTP status. */
export class BridgeError extends Error {
  constructor(
    readonly status: number,
    text: string,
  ) {
    super(`bridge ${status}: ${text}`);
    this.name = "BridgeError";
  }
}

export type QueryParams = Record<string, string | number | boolean | null | undefined>;

export interface BridgeRequestOptions {
  method?: string;
  query?: QueryParams;
  body?: unknown;
  headers?: Record<string, string>;
  signal?: AbortSignal;
}

/** The form-encoded query string of `params` ("" when empty); null and undefined are left out. */
export function queryString(params?: QueryParams): string {
  if (!params) return "";
  const q = new URLSearchParams();
  for (const [k, v] of Object.entries(params)) if (v != null) q.append(k, String(v));
  const s = q.toString();
  return s ? `?${s}` : "";
}

/** The connection already opened for the stored one, if any: a request can go out at once. */
function openedNow(): BridgeConnection | null {
  return opened?.value != null && opened.text === storedText() ? opened.value : null;
}

/**
 * A request to the connected bridge with JSON in; answers the response once it is ok. With the
 * connection already opened the request is sent before this returns, so that a request made
 * while the page is busy (its scripts still starting) is on its way meanwhile.
 */
function bridgeFetch(path: string, options: BridgeRequestOptions): Promise<Response> {
  const now = openedNow();
  const sent = now ? sendTo(now, path, options) : readBridgeConnection().then((conn) => sendTo(conn, path, options));
  return sent.then(async (res) => {
    if (!res.ok) {
      let text = "";
      try {
        text = await res.text();
      } catch {
        text = "";
      }
      throw new BridgeError(res.status, text);
    }
    return res;
  });
}

// Whether the last request failed to reach the bridge: the next one that reaches it tells the
// listeners (a save that failed is tried again at once).
let unreachable = false;
const reachableListeners = new Set<() => void>();

/** Calls `listener` whenever a request reaches the bridge again after one that could not; answers the unsubscribe. */
export function onBridgeReachable(listener: () => void): () => void {
  reachableListeners.add(listener);
  return () => void reachableListeners.delete(listener);
}

function reached(res: Response): Response {
  if (unreachable) {
    unreachable = false;
    for (const l of [...reachableListeners]) l();
  }
  return res;
}

function notReached(error: unknown): never {
  if (!(error instanceof DOMException && error.name === "AbortError")) unreachable = true;
  throw error;
}

function sendTo(conn: BridgeConnection | null, path: string, options: BridgeRequestOptions): Promise<Response> {
  if (!conn) return Promise.reject(new Error("bridge not connected"));
  const headers: Record<string, string> = { Authorization: `Bearer ${conn.token}` };
  const hasBody = options.body !== undefined;
  if (hasBody) headers["Content-Type"] = "application/json";
  Object.assign(headers, options.headers);
  return fetch(conn.url + path + queryString(options.query), {
    method: options.method ?? (hasBody ? "POST" : "GET"),
    headers,
    body: hasBody ? JSON.stringify(options.body) : undefined,
    signal: options.signal,
  }).then(reached, notReached);
}

/** A request to the connected bridge: JSON in and out, 204 answers undefined. */
export async function bridgeRequest<T = unknown>(path: string, options: BridgeRequestOptions = {}): Promise<T> {
  const res = await bridgeFetch(path, options);
  if (res.status === 204) return undefined as T;
  return (await res.json()) as T;
}

/**
 * A request answered with a JSON array (the listings), read as it arrives: the elements are
 * parsed piece by piece while the rest of a long answer is still coming (and handed to `arrived`
 * as they are, when given).
 */
export async function bridgeRequestArray<T>(
  path: string,
  options: BridgeRequestOptions = {},
  arrived?: (elements: readonly T[]) => void,
): Promise<T[]> {
  const res = await bridgeFetch(path, options);
  if (res.body && typeof res.body.getReader === "function") return readJsonArray<T>(res.body, arrived);
  const value: unknown = await res.json();
  if (!Array.isArray(value)) throw new SyntaxError("the JSON text is not an array");
  return value as T[];
}

/** A request answered with bytes rather than JSON: the response once it is ok. */
export function bridgeRequestRaw(path: string, options: BridgeRequestOptions = {}): Promise<Response> {
  return bridgeFetch(path, options);
}

/** For the bridge calls that read any failure as no answer. */
export async function bridgeRequestOrNull<T>(path: string, options?: BridgeRequestOptions): Promise<T | null> {
  try {
    return (await bridgeRequest<T>(path, options)) ?? null;
  } catch {
    return null;
  }
}
