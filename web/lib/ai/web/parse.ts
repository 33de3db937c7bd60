// Search hits read from a results page in Markdown form (ours, or the page reader's), line by
// line: a line's first Markdown link that survives the title rules, the asset rule and the
// engine's link rule is a hit; the lines after it, up to the next hit, make its snippet. Two lines
// linking the same page make one hit: an address-like or breadcrumb title gives way to a real one.
import type { EngineId, SearchEngine } from "./engines";

export interface WebSearchHit {
  /** At most 200 characters. */
  title: string;
  url: string;
  /** At most 240 characters; may be "". */
  snippet: string;
  /** The engine that found it. */
  source: EngineId;
}

export const TITLE_MAX = 200;
export const SNIPPET_MAX = 240;

// [text](http(s) address): the text may hold one level of brackets (an image inside a link), the
// address one level of parentheses.
const LINK = /\[((?:[^[\]]|\[[^[\]]*\])*)\]\((https?:\/\/(?:[^\s()]|\([^\s()]*\))+)\)/gi;
const ASSET = /\.(?:png|jpe?g|gif|webp|svg|ico|css|js|woff2?)(?:[?#]|$)/i;
const ADDRESS = /^https?:\/\//i;
const BREADCRUMB = /https?:\/\/|›/i;
const SKIPPED_LINE = /^(?:Image \d|Title:|URL Source:|Markdown Content:)|^[=\-–—]{3,}$/;

/** A page's identity among hits: the address without its fragment and trailing slashes. */
export function urlKey(url: string): string {
  const hash = url.indexOf("#");
  return (hash === -1 ? url : url.slice(0, hash)).replace(/\/+$/, "");
}

const isAsset = (url: string) => ASSET.test(url);

/** The title a link's text gives; null when the rules reject it. */
function titleOf(text: string, engine: SearchEngine): string | null {
  const title = engine.clean(text).replace(/[*_`]/g, "").trim();
  if (title.length < 3 || title.startsWith("!") || ADDRESS.test(title)) return null;
  return title.slice(0, TITLE_MAX);
}

/** The line's hit: its first link that survives; null when none does. */
function hitOf(line: string, engine: SearchEngine): { title: string; url: string } | null {
  for (const m of line.matchAll(LINK)) {
    const title = titleOf(m[1], engine);
    if (title == null || isAsset(m[2])) continue;
    const url = engine.link(m[2]);
    if (url == null || isAsset(url)) continue;
    return { title, url };
  }
  return null;
}

/** A line without a hit as snippet text: links made their text, Markdown marks made spaces. */
function snippetText(line: string, engine: SearchEngine): string {
  const text = line
    .replace(LINK, (_whole, text: string) => text)
    .replace(/[#*_>`|[\]]/g, " ")
    .replace(/\s+/g, " ")
    .trim();
  return engine.clean(text);
}

const grow = (snippet: string, more: string) => `${snippet} ${more}`.trim().slice(0, SNIPPET_MAX);

/** At most `limit` hits of the Markdown `text` of `engine`'s results page. */
export function parseResults(text: string, engine: SearchEngine, limit: number): WebSearchHit[] {
  const hits: WebSearchHit[] = [];
  const seen = new Set<string>();
  let pending: (WebSearchHit & { key: string }) | null = null;
  const finish = () => {
    if (pending) hits.push({ title: pending.title, url: pending.url, snippet: pending.snippet, source: pending.source });
    pending = null;
  };
  for (const raw of text.split(/\r\n|\r|\n/)) {
    const line = raw.trim();
    const hit = hitOf(line, engine);
    if (hit) {
      const key = urlKey(hit.url);
      if (pending && pending.key === key) {
        if (BREADCRUMB.test(pending.title) && !BREADCRUMB.test(hit.title)) {
          pending.snippet = grow(pending.snippet, pending.title);
          pending.title = hit.title;
        } else {
          pending.snippet = grow(pending.snippet, hit.title);
        }
        continue;
      }
      finish();
      if (hits.length >= limit) break;
      if (seen.has(key)) continue;
      seen.add(key);
      pending = { ...hit, snippet: "", source: engine.id, key };
      continue;
    }
    if (!pending || pending.snippet.length >= SNIPPET_MAX || SKIPPED_LINE.test(line)) continue;
    const more = snippetText(line, engine);
    if (more !== "" && !SKIPPED_LINE.test(more)) pending.snippet = grow(pending.snippet, more);
  }
  if (hits.length < limit) finish();
  return hits.slice(0, limit);
}
