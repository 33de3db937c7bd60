// One language at a time in the real application under Xvfb: in English, Korean and Japanese the
// graph view (schema canvas, explorer, an action the explorer refuses, instance mode with its
// search, detail panel and legend, the developer's Cypher console, the clear question) and every
// tab of the settings dialog show only texts of the chosen language. In English no Hangul is seen
// outside the user's own data; in Korean and Japanese no English word is seen beyond product names
// and the user's data.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { ADDED, ALL_KEYS, translate, type Lang } from "@/lib/i18n/testing";

import { invoke, openFolder } from "./steps";
import { until, useApp } from "./webdriver";

const ENTER = "\uE007";

// The user's own data in this workspace: the folder, its note, its types, entities and names.
const USER_DATA = /\/tmp\/\S*|\b(?:Plant(?:\.md)?|Pump|Tank|register|tag|Ann|Acme|worksAt|obj:\S+|id|name|kind)\b/g;

// Names that stay as they are in every language: products, services, models, formats, keys and
// units (the dictionary keeps them in all three languages).
const PRODUCT_NAMES = [
  "ORVANE",
  "Orvane",
  "LadybugDB",
  "Cypher",
  "Ctrl",
  "Enter",
  "DB",
  "AI",
  "API",
  "Key",
  "CLI",
  "URL",
  "JSON",
  "HTTP",
  "OpenRouter",
  "Anthropic",
  "OpenAI",
  "Gemini",
  "NVIDIA",
  "Claude",
  "Codex",
  "Qwen3-ASR",
  "Whisper",
  "PocketSphinx",
  "MLX",
  "mlx-vlm",
  "mlx-lm",
  "Discord",
  "GitHub",
  "git",
  "Git",
  "PR",
  "GPU",
  "Markdown",
  "YouTube",
  // description-logic terms the ontology views use as names
  "T-Box",
  "TBox",
  "RBox",
];

// Values the views show as they are stored or configured: cardinalities, addresses, commands,
// units, folder names and the model catalogue's names.
const AS_STORED = /\b[A-Z]+(?:_[A-Z]+)+\b|https?:\/\/\S+|\bpython3\b|(?:^|\s)[._]files\b|\b(?:GLM|Qwen)[\w.+-]*(?: \w+)?(?: \([^)]*\))?/g;
// Whole texts that are stored values or field names: property types, a source's kind, the
// instance table's field columns, a unit.
const STORED_TEXTS = new Set(["string", "integer", "double", "boolean", "date", "datetime", "array", "object", "note", "title", "primaryKey", "px"]);
// Literal markup in hints is a fault of its own, not one of language: its tags are left out here.
const MARKUP = /<\/?(?:strong|code|br)\s*\/?>/g;

// The language picker names each language in its own tongue.
const LANGUAGE_NAMES = ["English", "한국어", "日本語"];

const LATIN_WORD = /[A-Za-z]{2,}/g;
const HANGUL_WORD = /[\u1100-\u11ff\u3130-\u318f\uac00-\ud7a3]+/g;

/**
 * The words of the other script that the dictionary's own texts of `lang` carry, placeholders and
 * markup aside: names the product writes as they are in that language ("Agent", "Token",
 * "참조 경로 Sources"), and in English the language names of a hint ("한국어").
 */
function ownWords(lang: Lang): Set<string> {
  const out = new Set<string>();
  for (const key of [...ALL_KEYS, ...Object.keys(ADDED)]) {
    const text = translate(lang, key).replace(/\{[A-Za-z0-9_]+\}/g, " ").replace(/<[^>]+>/g, " ");
    for (const m of text.matchAll(lang === "en" ? HANGUL_WORD : LATIN_WORD)) out.add(m[0]);
  }
  return out;
}

/** The texts of the page that are shown now: visible text nodes, and the titles, placeholders and labels of visible elements. */
const SHOWN = `
  const root = arguments[0] ? document.querySelector(arguments[0]) : document.body;
  if (!root) return [];
  const seen = (el) => !!el && el.getClientRects().length > 0 && getComputedStyle(el).visibility !== "hidden";
  const out = [];
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    const el = n.parentElement;
    if (!el || el.closest("textarea, script, style, .orv-editor")) continue;
    const inSelect = el.closest("select");
    if (!(inSelect ? seen(inSelect) : seen(el))) continue;
    const text = n.textContent.trim();
    if (text) out.push(text);
  }
  for (const el of root.querySelectorAll("[title], [placeholder], [aria-label]")) {
    if (!seen(el)) continue;
    for (const a of ["title", "placeholder", "aria-label"]) {
      const v = (el.getAttribute(a) || "").trim();
      if (v) out.push(v);
    }
  }
  return out;`;

const escaped = (names: string[]) => names.map((n) => n.replace(/[.*+?^${}()|[\]\\-]/g, "\\$&")).join("|");

/** The texts with the user's data and the product and language names taken out. */
function strip(texts: string[]): string[] {
  const names = new RegExp(`(?<![\\w-])(?:${escaped([...PRODUCT_NAMES, ...LANGUAGE_NAMES])})(?![\\w-])`, "g");
  return texts.map((t) => (STORED_TEXTS.has(t) ? "" : t.replace(MARKUP, " ").replace(AS_STORED, " ").replace(USER_DATA, " ").replace(names, " ")));
}

/**
 * The texts shown that are not of `lang`: with Hangul in English and Japanese, with Latin words in
 * Korean and Japanese, beyond the words the language's own texts carry.
 */
function foreign(lang: Lang, texts: string[]): string[] {
  const own = ownWords(lang);
  const stray = (text: string, word: RegExp) => [...text.matchAll(word)].some((m) => !own.has(m[0]));
  return strip(texts)
    .map((text, i) => ({ text, shown: texts[i] }))
    .filter(({ text }) => (lang !== "ko" && stray(text, HANGUL_WORD)) || (lang !== "en" && stray(text, LATIN_WORD)))
    .map(({ shown }) => shown);
}

describe("one language at a time on the desktop", () => {
  const folder = mkdtempSync(join(tmpdir(), "orvane-desktop-langs-"));
  writeFileSync(join(folder, "Plant.md"), "# Plant\n\nAnn works at Acme.\n");
  const root = folder.normalize("NFC").replace(/[/\\]+$/, "");
  const app = useApp();
  afterAll(() => rmSync(folder, { recursive: true, force: true }));

  const js = <T>(script: string, args: unknown[] = []) => app.session.execute<T>(script, args);
  const shown = (within = "") => js<string[]>(SHOWN, [within]);
  const text = (css: string) => js<string | null>(`return document.querySelector(arguments[0])?.textContent ?? null;`, [css]);
  const press = (label: string, within: string) =>
    js<boolean>(
      `const b = [...(document.querySelector(arguments[1])?.querySelectorAll("button") ?? [])].find((x) => x.textContent.trim() === arguments[0]);
       if (!b) return false; b.click(); return true;`,
      [label, within],
    );
  const pressed = async (label: string, within: string) => expect(await until(() => press(label, within), (v) => v, 15_000)).toBe(true);

  beforeAll(async () => {
    await openFolder(app.session, root, { shows: '[data-rail="graph"]' });
    const graph = <T>(cmd: string, args: object) => invoke<T>(app.session, cmd, { root, ...args });
    await graph("graphdb_open", {});
    const typed = await graph<{ objectTypes?: number }>("graphdb_ingest_schema", {
      reset: true,
      objectTypes: [
        {
          apiName: "Pump",
          display: "Pump",
          primaryKey: "tag",
          properties: [{ apiName: "tag", type: "string" }],
          links: [{ apiName: "worksAt", targetType: "Tank", cardinality: "MANY_TO_ONE" }],
          actions: [
            {
              apiName: "register",
              display: "register",
              parameters: [{ name: "tag", type: "string", required: true }],
              operations: [{ op: "createObject", objectType: "Pump", properties: { tag: "{{tag}}" } }],
            },
          ],
        },
        { apiName: "Tank", display: "Tank" },
      ],
    });
    expect(typed).toEqual({ objectTypes: 2 });
    const ingested = await graph<{ entities?: number }>("graphdb_ingest_ontology", {
      reset: true,
      source: { kind: "note", ref: "Plant.md", title: "Plant" },
      entities: [
        { id: "obj:ann", kind: "object", name: "Ann", type: "Pump", summary: "", attrs: "" },
        { id: "obj:acme", kind: "object", name: "Acme", type: "Tank", summary: "", attrs: "" },
      ],
      relations: [{ source: "obj:ann", target: "obj:acme", predicate: "worksAt" }],
    });
    expect(ingested).toEqual({ entities: 2, relations: 1 });
  }, 60_000);

  it.each(["en", "ko", "ja"] as const)(
    "walks the graph view, an action refusal and the settings tabs in %s",
    async (lang) => {
      const t = (key: string, values?: Record<string, unknown>) => translate(lang, key, values);
      const seen: string[] = [];
      const look = async (within = ".orv-graph") => seen.push(...(await shown(within)));

      await openFolder(app.session, root, { storage: { "orvane:lang": lang, "orvane:dev-mode": "1" }, shows: '[data-rail="graph"]' });
      await app.session.click(await app.session.find('[data-rail="graph"]'));
      expect(await until(() => text(".orv-graph__status"), (s) => s === t("graph.status.connected"), 15_000)).toBe(t("graph.status.connected"));
      await until(() => text(".orv-graph__legend"), (s) => s != null, 15_000);
      await look(); // schema mode: header, legend, zoom buttons, search box

      // the explorer refuses the action run without its required parameter
      await pressed(t("graph.view.view.explorer"), ".orv-graph__header");
      const form = '.orv-oexp__invoke[data-action="register"]';
      await pressed(t("graph.oexp.invoke.run"), form);
      await pressed(t("graph.oexp.invoke.run"), `${form} form`);
      const refusal = t("graph.action.invalidArguments", { action: "register", errors: t("graph.action.paramRequired", { name: "tag" }) });
      expect(await until(() => text(`${form} .orv-oexp__error`), (s) => s != null, 15_000)).toBe(refusal);
      await look();

      // instance mode: a search without a hit, then a pick with its detail panel
      await pressed(t("graph.view.mode.instance"), ".orv-graph__header");
      await until(() => js<boolean>(`return !!document.querySelector(".orv-graph__search input");`), (v) => v, 15_000);
      const input = await app.session.find(".orv-graph__search input");
      await app.session.sendKeys(input, "zzz");
      await until(() => text(".orv-graph__nohit"), (s) => s != null);
      await look();
      await js(`document.querySelector(".orv-graph__search input").select(); return true;`);
      await app.session.sendKeys(input, "ann");
      await until(() => text(".orv-graph__hits"), (s) => (s ?? "").includes("Ann"));
      await app.session.sendKeys(input, ENTER);
      await until(() => text(".orv-graph__detail h3"), (s) => s === "Ann");
      await look();

      // the developer's console with its rows, and the clear question (declined)
      await pressed("Cypher", ".orv-graph__header");
      await pressed(t("graph.console.run"), "#orv-graph-cypher-console");
      await until(() => text(".orv-graph__rows"), (s) => s != null, 15_000);
      await look();
      await js(`window.__asked = []; window.confirm = (q) => (window.__asked.push(q), false); return true;`);
      await pressed(t("graph.view.clear"), ".orv-graph__header");
      const asked = await js<string[]>(`return window.__asked;`);
      expect(asked).toEqual([t("graph.view.clearAsk")]);
      seen.push(...asked);
      await pressed(t("common.close"), ".orv-graph__header");

      // every tab of the settings dialog
      await js(`document.querySelector('.orv-activitybar button[aria-label="${t("workspace.rail.settings")}"]').click(); return true;`);
      const dialog = '[role="dialog"][aria-labelledby="orv-settings-title"]';
      await until(() => js<boolean>(`return !!document.querySelector(arguments[0]);`, [dialog]), (v) => v);
      const tabs = await js<number>(`return document.querySelectorAll(".orv-settings__tab").length;`);
      expect(tabs).toBeGreaterThan(5);
      for (let i = 0; i < tabs; i++) {
        await js(`document.querySelectorAll(".orv-settings__tab")[arguments[0]].click(); return true;`, [i]);
        await new Promise((r) => setTimeout(r, 150));
        await look(dialog);
      }
      await js(`document.querySelector(arguments[0] + " .orv-settings__close").click(); return true;`, [dialog]);

      expect(seen.length).toBeGreaterThan(100);
      expect([...new Set(foreign(lang, seen))]).toEqual([]);
      // and none names the other platform's system, services or folders
      expect(seen.filter((s) => /\b(?:macOS|Mac|Apple|iCloud)\b/.test(s))).toEqual([]);
    },
    120_000,
  );
});
