// The model clients in the real application under Xvfb, against the fake provider server on
// 127.0.0.1: with an OpenAI-style profile, an ontology run over a small workspace stores the
// entities the fake answered (the web view calls the provider directly), and "Find related
// items" in a mind map lists the fake's suggestions. The web search, against stand-in engines on
// 127.0.0.1, reads their pages through the back end's page fetch (its test-only loopback setting
// and host map) and returns the hits parsed from them.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { bundle } from "../bundle";
import { startFakeAi, type FakeAi, type FakeAiRequest } from "../fake-ai.mjs";
import { BING_HITS, DUCKDUCKGO_HITS, ENGINE_HOSTS, PAGE_FETCH_AGENT, startFakeEngines, type FakeEngines } from "../search-engines";
import { createSeedXmindBase64 } from "@/lib/mindmap";

import { invoke, openFolder, shows } from "./steps";
import { inPage, until, useApp } from "./webdriver";

/** The user message of an OpenAI-style request. */
const userText = (r: FakeAiRequest): string => {
  const user = (r.body.messages as Array<{ role: string; content: unknown }>).find((m) => m.role === "user");
  return typeof user?.content === "string" ? user.content : "";
};
const systemText = (r: FakeAiRequest): string =>
  (r.body.messages as Array<{ role: string; content: string }>).find((m) => m.role === "system")?.content ?? "";

describe("the model clients on the desktop", () => {
  const folder = mkdtempSync(join(tmpdir(), "orvane-desktop-ai-"));
  writeFileSync(join(folder, "Alpha.md"), "# Alpha\n\n@Ann works with @Bob on the launch.\n");
  writeFileSync(join(folder, "Beta.md"), "# Beta\n\n@Cleo reviews.\n");
  const root = folder.normalize("NFC").replace(/[/\\]+$/, "");
  const app = useApp({ ORVANE_TEST_WEB_ALLOW_LOOPBACK: "1", ORVANE_TEST_WEB_HOSTS: ENGINE_HOSTS.map((h) => `${h}=127.0.0.1`).join(",") });
  let fake: FakeAi;
  let engines: FakeEngines;

  beforeAll(async () => {
    engines = await startFakeEngines();
    fake = await startFakeAi();
    fake.answerWith((r) => {
      if (systemText(r).includes("마인드맵 토픽")) {
        const alpha = /\[([^\]]*Alpha\.md)\]/.exec(userText(r))?.[1] ?? "";
        return {
          text: JSON.stringify({
            suggestions: [{ ref: alpha, label: "Alpha", kind: "note", reason: "the launch with Ann and Bob" }],
            enrichment: { dueDate: "2026-05-01" },
          }),
        };
      }
      const names = [...userText(r).matchAll(/@(\w+)/g)].map((m) => m[1]);
      return {
        text:
          "```json\n" +
          JSON.stringify({
            objects: names.map((name) => ({ name, type: "Person", summary: "" })),
            activities: [],
            relations: names.length > 1 ? [{ subject: names[0], predicate: "worksWith", object: names[1] }] : [],
          }) +
          "\n```",
      };
    });
    writeFileSync(join(folder, "Launch.xmind"), Buffer.from(await createSeedXmindBase64("Launch plan"), "base64"));
  });
  afterAll(async () => {
    await fake?.stop();
    await engines?.stop();
    rmSync(folder, { recursive: true, force: true });
  });

  const js = <T>(script: string, args: unknown[] = []) => app.session.execute<T>(script, args);
  const storage = () => ({
    "orvane:service-addresses": JSON.stringify({ openaiApi: fake.url }),
    [`orvane:ai-settings:${root}`]: JSON.stringify({
      profiles: [{ id: "default", name: "GPT", provider: "openai", apiKey: "sk-fake", model: "gpt-4o-mini" }],
      selectedId: "default",
    }),
  });
  const phase = () => js<string | null>(`return document.querySelector('.orv-ontology-runs__section[data-run="ontology"]')?.dataset.phase ?? null;`);

  it("runs the ontology extraction on the provider and stores its entities", async () => {
    await openFolder(app.session, folder, { storage: storage(), shows: ".orv-ontology-runs__chip", ms: 15_000 });
    await js(`document.querySelector(".orv-ontology-runs__chip").click(); return true;`);
    await until(phase, (p) => p !== null);
    await js(
      `[...document.querySelectorAll('.orv-ontology-runs__section[data-run="ontology"] button')].find((b) => b.textContent === "Extract").click(); return true;`,
    );
    expect(await until(phase, (p) => p === "done" || p === "error", 30_000)).toBe("done");

    const asked = fake.requests.filter((r) => r.path === "/v1/chat/completions");
    // the two notes and the mind map (its text)
    expect(asked).toHaveLength(3);
    expect(asked[0].headers.authorization).toBe("Bearer sk-fake");
    expect(asked[0].body).toMatchObject({ model: "gpt-4o-mini", temperature: 0.2 });
    const g = await invoke<{ nodes: { id: string }[]; edges: { predicate: string }[] }>(app.session, "graphdb_ontology_graph", { root, limit: 100 });
    expect(g.nodes.map((n) => n.id).sort()).toEqual(["obj:ann", "obj:bob", "obj:cleo"]);
    expect(g.edges.map((e) => e.predicate)).toContain("worksWith");
  }, 90_000);

  it("lists the provider's suggestions for a mind-map topic", async () => {
    fake.requests.length = 0;
    await openFolder(app.session, folder, {
      storage: { ...storage(), ...{ [`orvane:opendocs:${root}`]: JSON.stringify({ tabs: ["Launch.xmind"], active: "Launch.xmind" }) } },
    });
    expect(await shows(app.session, ".orv-mm [data-topic-id]", 15_000)).toBe(true);
    await js(
      `const node = document.querySelector(".orv-mm [data-topic-id]");
       const box = node.getBoundingClientRect();
       node.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: box.x + 5, clientY: box.y + 5 }));
       return true;`,
    );
    expect(await shows(app.session, ".orv-mm__menu-item")).toBe(true);
    await js(`[...document.querySelectorAll(".orv-mm__menu-item")].find((b) => b.textContent.includes("Find related items")).click(); return true;`);
    const labels = () => js<string[]>(`return [...document.querySelectorAll(".orv-mm__suggest-dialog li")].map((li) => li.textContent.trim());`);
    const listed = await until(labels, (l) => l.length > 0, 20_000);
    expect(listed[0]).toContain("Alpha");
    expect(listed[0]).toContain("the launch with Ann and Bob");
    expect(listed.some((l) => l.includes("2026-05-01"))).toBe(true);
    const asked = fake.requests.filter((r) => systemText(r).includes("마인드맵 토픽"));
    expect(asked).toHaveLength(1);
    expect(userText(asked[0])).toContain("토픽: Launch plan");
    expect(userText(asked[0])).toContain(`[${root}::Alpha.md] (note) Alpha`);
  }, 90_000);

  it("searches the web through the back end's page fetch and returns the engines' parsed hits", async () => {
    await js(`localStorage.setItem("orvane:service-addresses", arguments[0]); return true;`, [JSON.stringify(engines.addresses)]);
    const code = await bundle("e2e/harness/web-search.ts", "WebSearch");
    await js(`const s = document.createElement("script"); s.textContent = arguments[0]; document.head.appendChild(s); return true;`, [code]);
    type Hit = { title: string; url: string; snippet: string; source: string };
    const strip = (hits: Hit[]) => hits.map(({ title, url, source }) => ({ title, url, source }));

    const hits = await inPage<Hit[]>(app.session, `return await window.WebSearch.webSearch("orvane notes");`);
    expect(strip(hits)).toEqual(DUCKDUCKGO_HITS);
    expect(hits[1].snippet.startsWith("docs.example.net › start")).toBe(true);
    expect(engines.requests).toEqual([{ host: "html.duckduckgo.test", path: "/html/?q=orvane%20notes", userAgent: PAGE_FETCH_AGENT }]);

    engines.requests.length = 0;
    expect(strip(await inPage<Hit[]>(app.session, `return await window.WebSearch.webSearch("only own", 5);`))).toEqual(BING_HITS);
    expect(engines.requests.map((r) => r.host)).toEqual(["html.duckduckgo.test", "www.bing.test"]);
  }, 60_000);
});
