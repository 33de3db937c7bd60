// The keyless search engines whose public result pages the web search reads: each gives the
// address of its results page for a query, the rule that turns a link on that page into a hit's
// address (or drops it: the engine's own pages, its redirects undone), and the cleanup of its
// texts. The addresses and the dropped domains are service addresses.
import { serviceAddress, serviceHosts } from "@/lib/client";

export type EngineId = "naver" | "duckduckgo" | "bing";

export interface SearchEngine {
  id: EngineId;
  /** The results page of `query`. */
  resultsUrl(query: string): string;
  /** The hit address a link on the results page stands for; null when it is none. */
  link(url: string): string | null;
  /** The engine's text cleanup, applied to titles and snippets. */
  clean(text: string): string;
}

const base = (address: string) => address.replace(/\/+$/, "");
const collapse = (text: string) => text.replace(/\s+/g, " ").trim();

/** Whether `host` is `domain` or below it. */
export const inDomain = (host: string, domain: string) => domain !== "" && (host === domain || host.endsWith(`.${domain}`));

function parsed(url: string): URL | null {
  try {
    return new URL(url);
  } catch {
    return null;
  }
}

const isHttp = (url: URL | null): url is URL => url != null && (url.protocol === "http:" || url.protocol === "https:");

/** Hosts under Naver's main domain that carry users' pages: blog, cafe, post, news, in (each also with "m."). */
const NAVER_KEPT = ["blog", "cafe", "post", "news", "in"];

export function naverLink(url: string, domains = serviceHosts("naverDomains")): string | null {
  const u = parsed(url);
  if (!isHttp(u)) return null;
  const host = u.hostname.toLowerCase();
  const [main = ""] = domains;
  if (!domains.some((d) => inDomain(host, d))) return url;
  const label = host.endsWith(`.${main}`) ? host.slice(0, -main.length - 1) : "";
  const kept = NAVER_KEPT.some((k) => label === k || label === `m.${k}`);
  return kept ? url : null;
}

export function duckduckgoLink(url: string, domains = serviceHosts("duckduckgoDomains")): string | null {
  const u = parsed(url);
  if (!isHttp(u)) return null;
  const target = u.searchParams.get("uddg");
  if (target != null && isHttp(parsed(target))) return target;
  const host = u.hostname.toLowerCase();
  return domains.some((d) => inDomain(host, d)) ? null : url;
}

/** Bing's "u" parameter: "a1" and the target in URL-safe Base64; null when it is no http(s) address. */
export function bingTarget(u: string): string | null {
  if (!u.startsWith("a1")) return null;
  let b64 = u.slice(2).replace(/-/g, "+").replace(/_/g, "/");
  while (b64.length % 4) b64 += "=";
  try {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const target = new TextDecoder("utf-8", { fatal: true }).decode(bytes);
    return isHttp(parsed(target)) ? target : null;
  } catch {
    return null;
  }
}

export function bingLink(url: string, domains = serviceHosts("bingDomains")): string | null {
  const u = parsed(url);
  if (!isHttp(u)) return null;
  const host = u.hostname.toLowerCase();
  const [own = ""] = domains;
  if (inDomain(host, own) && url.includes("/ck/")) return bingTarget(u.searchParams.get("u") ?? "");
  return domains.some((d) => inDomain(host, d)) ? null : url;
}

const NAVER: SearchEngine = {
  id: "naver",
  resultsUrl: (q) => `${base(serviceAddress("naverSearch"))}/search.naver?where=web&query=${encodeURIComponent(q)}`,
  link: (url) => naverLink(url),
  clean: (text) => collapse(text.replaceAll("새 창 열림", "")),
};

const DUCKDUCKGO: SearchEngine = {
  id: "duckduckgo",
  resultsUrl: (q) => `${base(serviceAddress("duckduckgoSearch"))}/html/?q=${encodeURIComponent(q)}`,
  link: (url) => duckduckgoLink(url),
  clean: collapse,
};

const BING: SearchEngine = {
  id: "bing",
  resultsUrl: (q) => `${base(serviceAddress("bingSearch"))}/search?q=${encodeURIComponent(q)}`,
  link: (url) => bingLink(url),
  clean: collapse,
};

export const ENGINES: Record<EngineId, SearchEngine> = { naver: NAVER, duckduckgo: DUCKDUCKGO, bing: BING };

const HANGUL = /[\u1100-\u11ff\u3130-\u318f\uac00-\ud7af]/;

/** The engines asked for `query`, in turn: Naver first for a query with Hangul in it, never otherwise. */
export function enginesFor(query: string): SearchEngine[] {
  return HANGUL.test(query) ? [NAVER, DUCKDUCKGO, BING] : [DUCKDUCKGO, BING];
}
