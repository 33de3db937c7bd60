// How a provider request leaves the page. Every call is a POST of a JSON text. An https address
// under the NVIDIA API's domain goes through the back end's relay (the desktop's `http_post_json`,
// else the local bridge's /api/ai/post-json), because the browser may not call it; when neither
// relay answers, and for every other address, the page fetches directly. The caller's abort
// signal ends the wait whichever way the request went.
import { bridgeRequest, chained, invoke, serviceAddress } from "@/lib/client";

/** A provider's answer: its status and body text, and its headers when it came directly. */
export interface PostAnswer {
  status: number;
  statusText: string;
  header(name: string): string | null;
  body: string;
}

/** Whether `url` goes through the relay: https and a host under the NVIDIA API's domain. */
export function isRelayed(url: string): boolean {
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return false;
  }
  const suffix = serviceAddress("nvidiaRelaySuffix").toLowerCase();
  return parsed.protocol === "https:" && suffix !== "" && parsed.hostname.toLowerCase().endsWith(suffix);
}

function abortError(): Error {
  return new DOMException("The operation was aborted.", "AbortError");
}

/** `promise`, or a rejection as soon as `signal` aborts. */
export function untilAborted<T>(promise: Promise<T>, signal?: AbortSignal): Promise<T> {
  if (!signal) return promise;
  if (signal.aborted) return Promise.reject(abortError());
  return new Promise<T>((resolve, reject) => {
    const onAbort = () => reject(abortError());
    signal.addEventListener("abort", onAbort, { once: true });
    promise.then(
      (v) => (signal.removeEventListener("abort", onAbort), resolve(v)),
      (e) => (signal.removeEventListener("abort", onAbort), reject(e)),
    );
  });
}

/** Waits `ms` (at once when not positive); rejects when `signal` aborts first. */
export function sleep(ms: number, signal?: AbortSignal): Promise<void> {
  if (signal?.aborted) return Promise.reject(abortError());
  if (ms <= 0) return Promise.resolve();
  return new Promise<void>((resolve, reject) => {
    const timer = setTimeout(() => (signal?.removeEventListener("abort", onAbort), resolve()), ms);
    const onAbort = () => (clearTimeout(timer), reject(abortError()));
    signal?.addEventListener("abort", onAbort, { once: true });
  });
}

interface Relayed {
  status: number;
  body: string;
}

/** The relay's {status, body}; anything else (no numeric status, an `error`) is no answer. */
function readRelayed(value: unknown): Relayed | null {
  if (typeof value !== "object" || value === null) return null;
  const v = value as Record<string, unknown>;
  if (typeof v.status !== "number" || v.error != null) return null;
  return { status: v.status, body: typeof v.body === "string" ? v.body : v.body == null ? "" : JSON.stringify(v.body) };
}

async function relay(url: string, headers: Record<string, string>, body: string, signal?: AbortSignal): Promise<Relayed | null> {
  const request = { url, headers, body };
  return chained<Relayed>({
    desktop: async () => readRelayed(await invoke("http_post_json", request)),
    bridge: async () => readRelayed(await bridgeRequest("/api/ai/post-json", { body: request, signal })),
  });
}

/** Sends one JSON POST and answers the provider's status and body. */
export async function postJson(url: string, headers: Record<string, string>, body: string, signal?: AbortSignal): Promise<PostAnswer> {
  if (isRelayed(url)) {
    const relayed = await untilAborted(relay(url, headers, body, signal), signal);
    if (relayed) {
      return {
        status: relayed.status,
        statusText: "",
        header: (name) => (name.toLowerCase() === "content-type" ? "application/json" : null),
        body: relayed.body,
      };
    }
  }
  const res = await fetch(url, { method: "POST", headers, body, signal });
  const text = await untilAborted(res.text(), signal);
  return { status: res.status, statusText: res.statusText, header: (name) => res.headers.get(name), body: text };
}

/** The error of a provider's failed answer: "<label> <status>: <first 400 characters of the body, else the status text>". */
export function answerError(label: string, answer: PostAnswer): Error {
  return new Error(`${label} ${answer.status}: ${answer.body !== "" ? answer.body.slice(0, 400) : answer.statusText}`);
}

export const isOk = (answer: PostAnswer): boolean => answer.status >= 200 && answer.status < 300;

/** The JSON body of an answer, or an empty object when it is none. */
export function answerJson(answer: PostAnswer): Record<string, unknown> {
  try {
    const v: unknown = JSON.parse(answer.body);
    return typeof v === "object" && v !== null && !Array.isArray(v) ? (v as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}
