import { describe, expect, it } from "vitest";

import { ALL_KEYS, MARKUP_KEYS } from "./dictionary";
import { FIXED } from "./quoted";
import { TEXT_GROUPS } from "./texts";

const placeholders = (text: string) => [...new Set([...text.matchAll(/\{([A-Za-z0-9_]+)\}/g)].map((m) => m[1]))].sort().join();
const MARKUP = /<\/?(strong|code|br)\b/;
const namespaceOf = (key: string) => key.slice(0, key.indexOf("."));
// The texts that are empty by design: the sentence order of these languages puts the link first.
const EMPTY_BY_DESIGN = new Set(["ko:settings.ai.mlxTabHintBefore", "ja:settings.ai.mlxTabHintBefore"]);

describe.each(Object.entries(TEXT_GROUPS))("text group %s", (_name, group) => {
  const own = new Set(group.namespaces);
  const keys = ALL_KEYS.filter((k) => own.has(namespaceOf(k)));
  const langs = ["en", "ko", "ja"] as const;

  it("holds its namespaces' keys and no others", () => {
    expect(Object.keys(group.texts).filter((k) => !own.has(namespaceOf(k)) || !ALL_KEYS.includes(k))).toEqual([]);
    const missing = keys.filter((k) => !group.texts[k]);
    expect(missing, `${missing.length} keys without texts`).toEqual([]);
  });

  it("has a text in every language, empty only where designed", () => {
    const empty = Object.entries(group.texts).flatMap(([k, t]) =>
      langs.filter((l, i) => t[i].trim() === "" && !EMPTY_BY_DESIGN.has(`${l}:${k}`)).map((l) => `${l}:${k}`),
    );
    expect(empty).toEqual([]);
  });

  it("keeps the placeholders of the English text in every language", () => {
    const drift = Object.entries(group.texts).filter(([k, [en, ko, ja]]) => {
      // Exactly the placeholders of the fixed English text; none for a key that has no fixed one.
      const base = FIXED.en[k] != null ? placeholders(FIXED.en[k]) : "";
      return [en, ko, ja].some((t) => placeholders(t) !== base);
    });
    expect(drift.map(([k]) => k)).toEqual([]);
  });

  it("uses markup only in the markup keys", () => {
    const stray = Object.entries(group.texts).filter(([k, t]) => !MARKUP_KEYS.has(k) && t.some((x) => MARKUP.test(x)));
    expect(stray.map(([k]) => k)).toEqual([]);
  });

  it("keeps every fixed text word for word", () => {
    const differ: string[] = [];
    const fixed: Array<[string, Partial<Record<(typeof langs)[number], string>>]> = [
      ...Object.entries(group.quoted),
      ...langs.flatMap((l) =>
        keys.filter((k) => FIXED[l][k] != null).map((k) => [k, { [l]: FIXED[l][k] }] as [string, Partial<Record<(typeof langs)[number], string>>]),
      ),
    ];
    for (const [k, q] of fixed) {
      const t = group.texts[k];
      if (!t) continue;
      langs.forEach((l, i) => {
        if (q[l] != null && q[l] !== t[i]) differ.push(`${l}:${k}: ${JSON.stringify(t[i])} ≠ ${JSON.stringify(q[l])}`);
      });
    }
    expect(differ).toEqual([]);
  });
});
