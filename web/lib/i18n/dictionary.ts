import { EN, JA, KO } from "./texts";
import { ADDED } from "./texts/added";
import { NAMESPACE_KEYS, SOURCE_MAPS } from "./keys";

export const LANGUAGES = [
  { code: "en", label: "English" },
  { code: "ko", label: "한국어" },
  { code: "ja", label: "日本語" },
] as const;

export type Lang = (typeof LANGUAGES)[number]["code"];
export const DEFAULT_LANG: Lang = "en";
export const LANG_KEY = "orvane:lang";

/** "en", "ko" or "ja" when the value is exactly one of them, "en" for anything else. */
export function normalizeLang(value: unknown): Lang {
  return value === "ko" || value === "ja" || value === "en" ? value : DEFAULT_LANG;
}

export type Entry = { en?: string; ko?: string; ja?: string };

/** Every key of the dictionary, in dictionary order. */
export const ALL_KEYS: readonly string[] = NAMESPACE_KEYS.flatMap(([ns, rest]) => rest.map((r) => `${ns}.${r}`));

const BY_LANG: Record<Lang, Readonly<Record<string, string>>> = { en: EN, ko: KO, ja: JA };

/** The dictionary source: 10 ordered key maps, each from key to its texts. */
export function buildSource(): Array<Map<string, Entry>> {
  const cursor = new Map<string, number>();
  const rests = new Map(NAMESPACE_KEYS);
  return SOURCE_MAPS.map((slices) => {
    const map = new Map<string, Entry>();
    for (const [ns, count] of slices) {
      const all = rests.get(ns) ?? [];
      const from = cursor.get(ns) ?? 0;
      const to = count == null ? all.length : from + count;
      cursor.set(ns, to);
      for (const rest of all.slice(from, to)) {
        const key = `${ns}.${rest}`;
        const entry: Entry = {};
        for (const { code } of LANGUAGES) {
          const text = BY_LANG[code][key];
          if (typeof text === "string") entry[code] = text;
        }
        map.set(key, entry);
      }
    }
    return map;
  });
}

/** One flat table per language, built once; a later map's entry replaces an earlier one's. */
export function buildTables(source: Array<Map<string, Entry>>): Record<Lang, Map<string, string>> {
  const tables: Record<Lang, Map<string, string>> = { en: new Map(), ko: new Map(), ja: new Map() };
  for (const map of source) {
    for (const [key, entry] of map) {
      for (const { code } of LANGUAGES) {
        const text = entry[code];
        if (typeof text === "string") tables[code].set(key, text);
      }
    }
  }
  return tables;
}

/** The tables with the added texts (keys outside the fixed set) joined in. */
function withAdded(tables: Record<Lang, Map<string, string>>): Record<Lang, Map<string, string>> {
  for (const [key, [en, ko, ja]] of Object.entries(ADDED)) {
    if (tables.en.has(key)) continue;
    tables.en.set(key, en);
    tables.ko.set(key, ko);
    tables.ja.set(key, ja);
  }
  return tables;
}

const TABLES = withAdded(buildTables(buildSource()));

export type Values = Record<string, unknown>;
const PLACEHOLDER = /\{([A-Za-z0-9_]+)\}/g;

function fill(text: string, values: Values | undefined, format: (v: unknown) => string): string {
  if (!values) return text;
  return text.replace(PLACEHOLDER, (whole, name: string) => (Object.prototype.hasOwnProperty.call(values, name) ? format(values[name]) : whole));
}

function lookup(lang: Lang, key: string): string {
  return TABLES[lang].get(key) ?? TABLES.en.get(key) ?? key;
}

/** The text of `key` in `lang` (then English, then the key) with its {name} placeholders filled. */
export function translate(lang: Lang, key: string, values?: Values): string {
  return fill(lookup(lang, key), values, String);
}

export type TFunction = (key: string, values?: Values) => string;

export function translator(lang: Lang): TFunction {
  return (key, values) => translate(lang, key, values);
}

/** The keys whose texts carry inline markup; views render them as markup. */
export const MARKUP_KEYS: ReadonlySet<string> = new Set([
  "settings.attachments.hint",
  "settings.links.hint",
  "settings.agentTasks.hint",
  "settings.advisor.hint",
  "settings.capability.hint",
  "settings.trend.hint",
  "settings.commentAnswer.hint",
  "settings.review.hint",
  "settings.notify.hint",
  "settings.autopr.hint",
  "settings.codeFolder.hint",
  "settings.discordRemote.hint",
  "settings.dev.hint",
  "mlx.unavailable",
  "mlx.server.runningHint",
  "agentscreen.scheduled.empty",
  "agentscreen.org.empty",
  "agentscreen.goal.empty",
  "agentscreen.links.empty",
  "agentscreen.workflow.empty",
]);

export function escapeHtml(value: unknown): string {
  return String(value).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;").replace(/'/g, "&#39;");
}

/** The markup of a markup text; placeholder values are escaped so that they stay text. */
export function translateMarkup(lang: Lang, key: string, values?: Values): string {
  return fill(lookup(lang, key), values, escapeHtml);
}
