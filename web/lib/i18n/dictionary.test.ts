import { describe, expect, it } from "vitest";

import { ALL_KEYS, buildSource, LANGUAGES, MARKUP_KEYS, translate, translateMarkup } from "./dictionary";
import { EN, JA, KO } from "./texts";
import { NAMESPACE_KEYS } from "./keys";

const placeholders = (text: string) => [...new Set([...text.matchAll(/\{([A-Za-z0-9_]+)\}/g)].map((m) => m[1]))].sort();

describe("key set", () => {
  it("has 2,447 unique keys in 64 namespaces with their counts", () => {
    const counts = NAMESPACE_KEYS.map(([ns, rest]) => `${ns} ${rest.length}`).join(", ");
    expect(counts).toBe(
      "common 24, password 2, settings 216, mlx 47, statusbar 66, island 15, sidebar 42, activitybar 1, tabbar 12, wstab 13, share 57, calendar 21, reminders 3, prlist 5, folder 30, tree 14, reveal 3, pagemenu 16, gittree 2, gitwin 2, gitgraph 6, gitk 77, gitbadge 4, termstatus 4, termdiff 20, tabcolor 14, editor 39, find 8, backlinks 5, secret 23, palette 8, search 5, split 12, session 11, chat 53, agentscreen 365, agents 18, activitylog 59, inbox 158, trend 23, master 1, review 4, focus 43, decisions 14, runlog 13, file 188, comments 42, voice 20, transcribe 10, queue 10, minutes 15, graph 26, ssh 54, todo 92, wsinfo 25, workspace 97, bookmarks 6, git 118, permission 10, picker 22, terminal 18, onboarding 43, contacts 38, mail 35",
    );
    expect(new Set(ALL_KEYS).size).toBe(2447);
  });

  it("is laid out in 10 source maps of the expected sizes, covering every key once", () => {
    const source = buildSource();
    expect(source.map((m) => m.size)).toEqual([26, 263, 412, 100, 762, 285, 481, 43, 39, 36]);
    expect(source.flatMap((m) => [...m.keys()]).sort()).toEqual([...ALL_KEYS].sort());
  });

  it.each([
    ["en", EN],
    ["ko", KO],
    ["ja", JA],
  ])("has %s texts only for dictionary keys", (_lang, table) => {
    const known = new Set(ALL_KEYS);
    expect(Object.keys(table).filter((k) => !known.has(k))).toEqual([]);
  });

  it("names the same placeholders in every language", () => {
    const differing = ALL_KEYS.filter((k) => {
      const en = EN[k];
      return [KO[k], JA[k]].some((t) => en != null && t != null && placeholders(t).join() !== placeholders(en).join());
    });
    expect(differing).toEqual([]);
    expect(ALL_KEYS.filter((k) => EN[k] != null && placeholders(EN[k]).length > 0)).toHaveLength(265);
  });

  it("has a text for every key in every language", () => {
    for (const { code } of LANGUAGES) {
      const table = { en: EN, ko: KO, ja: JA }[code];
      expect(
        ALL_KEYS.filter((k) => table[k] == null),
        `${code} keys without a text`,
      ).toEqual([]);
    }
    expect(EN["workspace.boot"]).toBe("Loading ORVANE…");
  });

  it("writes the four multi-line English texts on several lines", () => {
    const multiLine = ALL_KEYS.filter((k) => EN[k].includes("\n"));
    expect(multiLine).toEqual(
      expect.arrayContaining([
        "share.deleteUnpublishConfirm",
        "share.deleteFolderUnpublishConfirm",
        "decisions.clearAllConfirm",
        "runlog.clearAllConfirm",
      ]),
    );
  });
});

describe("lookup", () => {
  it.each([
    ["en", "settings.tab.ai", undefined, "AI provider"],
    ["en", "no.such.key", undefined, "no.such.key"],
    ["ko", "settings.ai.mlxTabHintBefore", undefined, ""],
    ["en", "settings.ai.mlxTabHintBefore", undefined, "Download a model from the"],
    ["ko", "common.cancel", undefined, "취소"],
    ["ja", "common.confirm", undefined, "確認"],
    ["ja", "git.opFailed", { label: "Push" }, "Push に失敗しました"],
    ["en", "gitbadge.changedFiles.aria", { count: 3 }, "3 changed files"],
    ["ko", "gitbadge.changedFiles.aria", { count: 3 }, "변경된 파일 3개"],
    ["en", "gitbadge.changedFiles.aria", undefined, "{count} changed files"],
    ["en", "gitbadge.changedFiles.aria", { count: 0, extra: "x" }, "0 changed files"],
    ["en", "calendar.moreEvents", {}, "+{count} more"],
  ] as const)("%s %s %j", (lang, key, values, text) => {
    expect(translate(lang, key, values as Record<string, unknown> | undefined)).toBe(text);
  });

  it("escapes placeholder values of markup texts only", () => {
    expect(MARKUP_KEYS.size).toBe(20);
    expect(translate("en", "git.branch.created", { name: "<b>" })).toBe("Branch '<b>' created");
    expect(translateMarkup("en", "git.branch.created", { name: "<b>&" })).toBe("Branch '&lt;b&gt;&amp;' created");
  });
});

describe("added texts", () => {
  it("never repeat a dictionary key and carry all three languages", async () => {
    const { ADDED } = await import("./texts/added");
    const known = new Set(ALL_KEYS);
    expect(Object.keys(ADDED).filter((k) => known.has(k))).toEqual([]);
    for (const [key, texts] of Object.entries(ADDED)) {
      expect(
        texts.every((t) => t.trim() !== ""),
        key,
      ).toBe(true);
      expect(translate("ko", key)).toBe(texts[1]);
    }
  });
});
