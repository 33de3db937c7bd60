// Web search without a search key: the public results page of one keyless engine after another
// (Naver first for a query in Hangul, then DuckDuckGo, then Bing), each read as Markdown and
// parsed into hits; the first engine with a hit answers. Nothing here throws: a search that
// found nothing, or failed everywhere, answers an empty list.
import { enginesFor, type SearchEngine } from "./engines";
import { RESULTS_PAGE_MAX_CHARS, resultsPageToMarkdown } from "./pageText";
import { parseResults, type WebSearchHit } from "./parse";
import { fetchPageWith, readerMarkdown, realWebDeps, type WebDeps } from "./pages";

export const DEFAULT_LIMIT = 8;
export const MAX_LIMIT = 20;

/** The number of hits asked for: 8 when not given, else floored and held within 1..20. */
export function searchLimit(limit?: number): number {
  if (limit == null || !Number.isFinite(limit)) return DEFAULT_LIMIT;
  return Math.min(MAX_LIMIT, Math.max(1, Math.floor(limit)));
}

/** A results page as Markdown: ours of the fetched page, else the page reader's; "" for none. */
export async function resultsMarkdown(deps: WebDeps, url: string): Promise<string> {
  const page = await fetchPageWith(deps, url);
  const ours = page == null ? "" : page.format === "html" ? resultsPageToMarkdown(page.content, url) : page.content.slice(0, RESULTS_PAGE_MAX_CHARS);
  if (ours.trim() !== "") return ours;
  return (await readerMarkdown(deps, url)).slice(0, RESULTS_PAGE_MAX_CHARS);
}

async function ask(deps: WebDeps, engine: SearchEngine, query: string, limit: number): Promise<WebSearchHit[]> {
  try {
    return parseResults(await resultsMarkdown(deps, engine.resultsUrl(query)), engine, limit);
  } catch {
    return [];
  }
}

export async function webSearchWith(deps: WebDeps, query: string, limit?: number): Promise<WebSearchHit[]> {
  const q = typeof query === "string" ? query.trim() : "";
  if (q === "") return [];
  const n = searchLimit(limit);
  for (const engine of enginesFor(q)) {
    const hits = await ask(deps, engine, q, n);
    if (hits.length > 0) return hits;
  }
  return [];
}

/** At most `limit` (8 unless given, 1..20) hits for `query`; [] when nothing was found. */
export const webSearch = (query: string, limit?: number) => webSearchWith(realWebDeps, query, limit);
