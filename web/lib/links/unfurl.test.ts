// @vitest-environment node
// The host's `unfurl` against fake sources, a fake storage and a fake clock.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { createUnfurl, hostLabel, UNFURL_CACHE_KEY, UNFURL_MAX_AGE_MS, type UnfurlDeps } from "@/lib/links";

const URL_A = "https://www.example.com/a";
const BRIDGE = { url: "http://127.0.0.1:7777", token: "t0k" };
const SERVICE = "https://preview.test/";
const READER = "https://reader.test";
const DAY = 86_400_000;

class MemoryStorage implements Storage {
  map = new Map<string, string>();
  failWrites = false;
  get length() {
    return this.map.size;
  }
  clear() {
    this.map.clear();
  }
  getItem(key: string) {
    return this.map.get(key) ?? null;
  }
  key(i: number) {
    return [...this.map.keys()][i] ?? null;
  }
  removeItem(key: string) {
    this.map.delete(key);
  }
  setItem(key: string, value: string) {
    if (this.failWrites) throw new DOMException("full", "QuotaExceededError");
    this.map.set(key, value);
  }
}

type Route = (url: string, init?: RequestInit) => Response | Promise<Response>;

/** Sources answering by address prefix; every request is kept. */
function fakeSources(routes: Record<string, Route>) {
  const calls: { url: string; init?: RequestInit }[] = [];
  const fetch = vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
    const url = String(input);
    calls.push({ url, init });
    const prefix = Object.keys(routes).find((p) => url.startsWith(p));
    if (!prefix) throw new TypeError("Failed to fetch");
    return routes[prefix](url, init);
  });
  return { fetch: fetch as unknown as typeof globalThis.fetch, calls, asked: () => calls.map((c) => new URL(c.url).origin) };
}

const json = (body: unknown, status = 200) => new Response(JSON.stringify(body), { status, headers: { "Content-Type": "application/json" } });
const html = (text: string) => new Response(text, { headers: { "Content-Type": "text/html" } });

let storage: MemoryStorage;

function unfurlWith(fetch: typeof globalThis.fetch, more: Partial<UnfurlDeps> = {}) {
  return createUnfurl({
    fetch,
    now: () => Date.now(),
    storage: () => storage,
    bridge: async () => BRIDGE,
    linkPreview: () => SERVICE,
    pageReader: () => READER,
    ...more,
  });
}

const kept = () => JSON.parse(storage.getItem(UNFURL_CACHE_KEY) ?? "{}") as Record<string, { p: unknown; t: number }>;

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date("2025-03-01T00:00:00Z"));
  storage = new MemoryStorage();
});
afterEach(() => vi.useRealTimers());

describe("unfurl", () => {
  it("takes a complete answer of the bridge as it is, asks nothing else and keeps it", async () => {
    const s = fakeSources({
      [BRIDGE.url]: () => json({ url: URL_A, title: "Bridge title", description: "d", image: "https://i.test/1.png" }),
      [SERVICE]: () => json({ status: "success", data: { title: "no" } }),
    });
    const preview = await unfurlWith(s.fetch)(URL_A);
    expect(preview).toEqual({ url: URL_A, title: "Bridge title", description: "d", image: "https://i.test/1.png", siteName: "example.com" });
    expect(s.calls).toHaveLength(1);
    expect(s.calls[0].url).toBe(`${BRIDGE.url}/api/unfurl?url=${encodeURIComponent(URL_A)}`);
    expect(s.calls[0].init?.headers).toEqual({ Authorization: "Bearer t0k" });
    expect(kept()[URL_A]).toEqual({ p: preview, t: Date.now() });
  });

  it("merges in source order, each field's first value other than the host name", async () => {
    const s = fakeSources({
      [BRIDGE.url]: () => json({ title: "example.com", favicon: "https://b.test/fav.ico" }),
      [SERVICE]: () =>
        json({ status: "success", data: { title: "Service title", description: "svc", logo: { url: "https://s.test/logo.png" }, publisher: "Pub" } }),
      [READER]: () => html(`<title>Page title</title><meta property="og:image" content="/img.png"><meta property="og:site_name" content="Site">`),
    });
    expect(await unfurlWith(s.fetch)(URL_A)).toEqual({
      url: URL_A,
      title: "Service title",
      description: "svc",
      image: "https://www.example.com/img.png",
      favicon: "https://b.test/fav.ico",
      siteName: "Pub",
    });
    expect(s.asked()).toEqual([BRIDGE.url, "https://preview.test", READER]);
  });

  it("ends with the merge of two when the link-preview service's answer is complete", async () => {
    const s = fakeSources({
      [BRIDGE.url]: () => json({ siteName: "Bridge site" }),
      [SERVICE]: () => json({ status: "success", data: { title: "T", description: "D", image: { url: "https://s.test/i.png" } } }),
      [READER]: () => html("<title>never</title>"),
    });
    expect(await unfurlWith(s.fetch)(URL_A)).toEqual({
      url: URL_A,
      title: "T",
      description: "D",
      image: "https://s.test/i.png",
      siteName: "Bridge site",
    });
    expect(s.asked()).toEqual([BRIDGE.url, "https://preview.test"]);
  });

  it("reads the service's answer only on success, and the page reader's as HTML, all of it up to 120,000 characters", async () => {
    const s = fakeSources({
      [SERVICE]: () => json({ status: "fail", data: { title: "ignored" } }),
      [READER]: () => html(`<meta name="description" content="early">${" ".repeat(120_000)}<meta property="og:title" content="late">`),
    });
    const preview = await unfurlWith(s.fetch, { bridge: async () => null })(URL_A);
    expect(preview).toEqual({ url: URL_A, title: "example.com", description: "early", siteName: "example.com" });
    const reader = s.calls.find((c) => c.url.startsWith(READER))!;
    expect(reader.url).toBe(`${READER}/${URL_A}`);
    expect(reader.init?.headers).toEqual({ Accept: "text/html", "X-Return-Format": "html" });
    expect(s.asked()).toEqual(["https://preview.test", READER]);
  });

  it("gives up on the page reader after 20 seconds and still answers the host name", async () => {
    const s = fakeSources({
      [READER]: (_url, init) =>
        new Promise<Response>((_resolve, reject) => init?.signal?.addEventListener("abort", () => reject(new DOMException("aborted", "AbortError")))),
    });
    const pending = unfurlWith(s.fetch, { bridge: async () => null, linkPreview: () => "" })(URL_A);
    await vi.advanceTimersByTimeAsync(19_999);
    let settled = false;
    void pending.then(() => (settled = true));
    await vi.advanceTimersByTimeAsync(0);
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(await pending).toEqual({ url: URL_A, title: "example.com", siteName: "example.com" });
    expect(storage.getItem(UNFURL_CACHE_KEY)).toBeNull();
  });

  it("keeps nothing for a bare host-only answer, and asks the page reader only for http(s)", async () => {
    const s = fakeSources({ [BRIDGE.url]: () => new Response("refused", { status: 403 }), [SERVICE]: () => json({}, 500) });
    expect(await unfurlWith(s.fetch)("https://www.Example.com/")).toEqual({
      url: "https://www.Example.com/",
      title: "example.com",
      siteName: "example.com",
    });
    expect(await unfurlWith(s.fetch, { bridge: async () => null, linkPreview: () => "" })("ftp://files.test/x")).toEqual({
      url: "ftp://files.test/x",
      title: "files.test",
      siteName: "files.test",
    });
    expect(s.asked()).toEqual([BRIDGE.url, "https://preview.test", READER]);
    expect(storage.getItem(UNFURL_CACHE_KEY)).toBeNull();
  });

  it("asks the outside services nothing about an address on this computer or its network", async () => {
    const s = fakeSources({
      [BRIDGE.url]: () => json({ error: "refusing to fetch a private/local address" }),
      [SERVICE]: () => json({ status: "success", data: { title: "leaked", description: "d", image: { url: "https://i.test/l.png" } } }),
      [READER]: () => html("<title>leaked</title>"),
    });
    const local = ["http://192.168.1.20/admin?token=s3cret", "http://[::ffff:c0a8:114]/", "https://wiki.corp/page"];
    for (const url of local) expect(await unfurlWith(s.fetch)(url)).toEqual({ url, title: hostLabel(url), siteName: hostLabel(url) });
    expect(s.asked()).toEqual([BRIDGE.url, BRIDGE.url, BRIDGE.url]);
    expect(storage.getItem(UNFURL_CACHE_KEY)).toBeNull();
  });

  it("answers the host name for a page without any meta data, title or image, and keeps nothing", async () => {
    const s = fakeSources({ [SERVICE]: () => json({ status: "success", data: {} }), [READER]: () => html("<html><body><p>just text</p></body></html>") });
    expect(await unfurlWith(s.fetch, { bridge: async () => null })(URL_A)).toEqual({ url: URL_A, title: "example.com", siteName: "example.com" });
    expect(s.calls.map((c) => c.url)).toEqual([`${SERVICE}?url=${encodeURIComponent(URL_A)}`, `${READER}/${URL_A}`]);
    expect(storage.getItem(UNFURL_CACHE_KEY)).toBeNull();
  });

  it("answers a repeated request from memory, then from storage for 14 days", async () => {
    const s = fakeSources({ [BRIDGE.url]: () => json({ title: "Kept", description: "d", image: "https://i.test/k.png" }) });
    const first = unfurlWith(s.fetch);
    const [a, b] = [first(URL_A), first(URL_A)];
    expect(a).toBe(b);
    await a;
    expect(s.calls).toHaveLength(1);

    vi.setSystemTime(Date.now() + UNFURL_MAX_AGE_MS - 1);
    expect((await unfurlWith(s.fetch)(URL_A)).title).toBe("Kept");
    expect(s.calls).toHaveLength(1);

    vi.setSystemTime(Date.now() + 1);
    expect((await unfurlWith(s.fetch)(URL_A)).title).toBe("Kept");
    expect(s.calls).toHaveLength(2);
    expect(kept()[URL_A].t).toBe(Date.now());
  });

  it("keeps at most the 800 newest results younger than 14 days", async () => {
    const now = Date.now();
    const old: Record<string, { p: unknown; t: number }> = {};
    for (let i = 0; i < 850; i++) old[`https://n${i}.test/`] = { p: { url: `https://n${i}.test/`, title: `N${i}` }, t: now - DAY - i * 1000 };
    old["https://stale.test/"] = { p: { url: "https://stale.test/", title: "S" }, t: now - UNFURL_MAX_AGE_MS - 1 };
    storage.setItem(UNFURL_CACHE_KEY, JSON.stringify(old));
    const s = fakeSources({ [BRIDGE.url]: () => json({ description: "new" }) });
    await unfurlWith(s.fetch, { linkPreview: () => "", pageReader: () => "" })(URL_A);
    const after = kept();
    expect(Object.keys(after)).toHaveLength(800);
    expect(after[URL_A].t).toBe(now);
    expect(after["https://n798.test/"]).toBeDefined();
    expect(after["https://n799.test/"]).toBeUndefined();
    expect(after["https://stale.test/"]).toBeUndefined();
  });

  it("shrugs off storage that fails, and a stored entry that is not a preview", async () => {
    storage.setItem(UNFURL_CACHE_KEY, JSON.stringify({ [URL_A]: { p: "junk", t: Date.now() } }));
    storage.failWrites = true;
    const s = fakeSources({ [BRIDGE.url]: () => json({ title: "Fresh", description: "d", image: "https://i.test/f.png" }) });
    expect((await unfurlWith(s.fetch)(URL_A)).title).toBe("Fresh");
    const broken = unfurlWith(s.fetch, {
      storage: () => {
        throw new Error("no storage");
      },
    });
    expect((await broken("https://other.test/")).title).toBe("Fresh");
  });
});
