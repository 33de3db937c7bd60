// The model clients in the real application under Xvfb, against the fake provider servers on
// 127.0.0.1: with an OpenAI-style profile, an ontology run over a small workspace stores the
// entities the fake answered (the web view calls the provider directly), and "Find related
// items" in a mind map lists the fake's suggestions; with an NVIDIA profile, the run's calls go
// over https through the back end's relay to its TLS fake (a 401 raises "nvidia 401: …"); with a
// claude-cli profile, the run starts the stand-in CLI (e2e/fixtures/agent-cli.py) in plan mode.
// The web search, against stand-in engines on 127.0.0.1, reads their pages through the back
// end's page fetch (its test-only loopback setting and host map) and returns the hits parsed
// from them.
import { chmodSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { bundle } from "../bundle";
import { startFakeAi, testCertificate, type FakeAi, type FakeAiReply, type FakeAiRequest } from "../fake-ai.mjs";
import { BING_HITS, DUCKDUCKGO_HITS, ENGINE_HOSTS, PAGE_FETCH_AGENT, startFakeEngines, type FakeEngines } from "../search-engines";
import { createSeedXmindBase64 } from "@/lib/mindmap";

import { invoke, openFolder, shows } from "./steps";
import { inPage, until, useApp, type Session } from "./webdriver";

const web = resolve(dirname(fileURLToPath(import.meta.url)), "../..");

/** The user message of an OpenAI-style request. */
const userText = (r: FakeAiRequest): string => {
  const user = (r.body.messages as Array<{ role: string; content: unknown }>).find((m) => m.role === "user");
  return typeof user?.content === "string" ? user.content : "";
};
const systemText = (r: FakeAiRequest): string =>
  (r.body.messages as Array<{ role: string; content: string }>).find((m) => m.role === "system")?.content ?? "";

/** An ontology answer: a person for each "@name" of the document, the first two working together. */
const ontologyAnswer = (r: FakeAiRequest): FakeAiReply => {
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
};

/** A folder under `base` holding the given notes; its root as the application writes it. */
function workspace(base: string, name: string, notes: Record<string, string>): string {
  const folder = join(base, name);
  mkdirSync(folder);
  for (const [file, text] of Object.entries(notes)) writeFileSync(join(folder, file), text);
  return folder.normalize("NFC").replace(/[/\\]+$/, "");
}

const RUNS = '.orv-ontology-runs__section[data-run="ontology"]';

/**
 * Runs the ontology extraction from the status bar's runs of a freshly opened folder (its run
 * idle); answers how it ended and the error it shows.
 */
async function extract(s: Session): Promise<{ phase: string | null; error: string | null }> {
  const js = <T>(script: string) => s.execute<T>(script);
  const phase = () => js<string | null>(`return document.querySelector('${RUNS}')?.dataset.phase ?? null;`);
  await js(`document.querySelector(".orv-ontology-runs__chip").click(); return true;`);
  expect(await until(phase, (p) => p !== null)).toBe("idle");
  await js(`[...document.querySelectorAll('${RUNS} button')].find((b) => b.textContent === "Extract").click(); return true;`);
  const ended = await until(phase, (p) => p === "done" || p === "error", 30_000);
  return { phase: ended, error: await js<string | null>(`return document.querySelector('${RUNS} .orv-ontology-runs__error')?.textContent ?? null;`) };
}

const ontologyIds = async (s: Session, root: string) =>
  (await invoke<{ nodes: { id: string }[] }>(s, "graphdb_ontology_graph", { root, limit: 100 })).nodes.map((n) => n.id).sort();

// the relay's host: under the relay's suffix (set for the back end and the page alike), resolved
// to 127.0.0.1 by the back end's test setting, its fake's certificate trusted by its test authority
const RELAY_SUFFIX = ".nvidia.test";
const RELAY_HOST = `integrate.api${RELAY_SUFFIX}`;

describe("the model clients on the desktop", () => {
  const base = mkdtempSync(join(tmpdir(), "orvane-desktop-ai-"));
  const root = workspace(base, "ws", { "Alpha.md": "# Alpha\n\n@Ann works with @Bob on the launch.\n", "Beta.md": "# Beta\n\n@Cleo reviews.\n" });
  const nvRoot = workspace(base, "nv", { "Gamma.md": "# Gamma\n\n@Dana pairs with @Eli.\n" });
  const cliRoot = workspace(base, "cli", { "Delta.md": "# Delta\n\n@Finn plans.\n" });
  // the application's home, with the stand-in as its `claude`
  const home = join(base, "home");
  mkdirSync(join(home, ".local", "bin"), { recursive: true });
  copyFileSync(join(web, "e2e", "fixtures", "agent-cli.py"), join(home, ".local", "bin", "claude"));
  chmodSync(join(home, ".local", "bin", "claude"), 0o755);
  const certificate = testCertificate(base, [RELAY_HOST]);
  const app = useApp({
    HOME: home,
    ORVANE_AI_RELAY_SUFFIX: RELAY_SUFFIX,
    ORVANE_TEST_WEB_ALLOW_LOOPBACK: "1",
    ORVANE_TEST_WEB_HOSTS: [RELAY_HOST, ...ENGINE_HOSTS].map((h) => `${h}=127.0.0.1`).join(","),
    ORVANE_TEST_WEB_CA_FILE: certificate.certFile,
  });
  let fake: FakeAi;
  let nvidia: FakeAi;
  let engines: FakeEngines;

  beforeAll(async () => {
    engines = await startFakeEngines();
    nvidia = await startFakeAi({ tls: certificate });
    nvidia.answerWith(ontologyAnswer);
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
      return ontologyAnswer(r);
    });
    writeFileSync(join(root, "Launch.xmind"), Buffer.from(await createSeedXmindBase64("Launch plan"), "base64"));
  });
  afterAll(async () => {
    await fake?.stop();
    await nvidia?.stop();
    await engines?.stop();
    rmSync(base, { recursive: true, force: true });
  });

  const js = <T>(script: string, args: unknown[] = []) => app.session.execute<T>(script, args);
  const storage = () => ({
    "orvane:service-addresses": JSON.stringify({ openaiApi: fake.url }),
    [`orvane:ai-settings:${root}`]: JSON.stringify({
      profiles: [{ id: "default", name: "GPT", provider: "openai", apiKey: "sk-fake", model: "gpt-4o-mini" }],
      selectedId: "default",
    }),
  });

  it("runs the ontology extraction on the provider and stores its entities", async () => {
    await openFolder(app.session, root, { storage: storage(), shows: ".orv-ontology-runs__chip", ms: 15_000 });
    expect(await extract(app.session)).toEqual({ phase: "done", error: null });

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
    await openFolder(app.session, root, {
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

  it("calls NVIDIA over https through the back end's relay, and raises its 401", async () => {
    const storage = {
      "orvane:service-addresses": JSON.stringify({ nvidiaApi: `https://${RELAY_HOST}:${nvidia.port}`, nvidiaRelaySuffix: RELAY_SUFFIX }),
      [`orvane:ai-settings:${nvRoot}`]: JSON.stringify({
        profiles: [{ id: "default", name: "NVIDIA", provider: "nvidia", apiKey: "nvapi-fake", model: "meta/llama-3.3-70b-instruct" }],
        selectedId: "default",
      }),
    };
    const refusal = JSON.stringify({ status: 401, title: "Unauthorized", detail: "Authentication failed" });
    nvidia.script({ status: 401, body: refusal });
    await openFolder(app.session, nvRoot, { storage, shows: ".orv-ontology-runs__chip", ms: 15_000 });
    const refused = await extract(app.session);
    expect(refused.phase).toBe("done");
    expect(refused.error).toBe(`Gamma: nvidia 401: ${refusal}`);
    expect(await ontologyIds(app.session, nvRoot)).toEqual([]);

    // the document failed, so the next run takes it again (and the fake answers it)
    await openFolder(app.session, nvRoot, { storage, shows: ".orv-ontology-runs__chip", ms: 15_000 });
    expect(await extract(app.session)).toEqual({ phase: "done", error: null });
    expect(await ontologyIds(app.session, nvRoot)).toEqual(["obj:dana", "obj:eli"]);

    expect(nvidia.requests).toHaveLength(2);
    for (const r of nvidia.requests) {
      expect(r.path).toBe("/v1/chat/completions");
      // sent by the back end (its own agent, the address as written, no page origin), not the web view
      expect(r.headers).toMatchObject({
        "user-agent": "orvane",
        host: `${RELAY_HOST}:${nvidia.port}`,
        authorization: "Bearer nvapi-fake",
        accept: "application/json",
      });
      expect(r.headers.origin).toBeUndefined();
      expect(r.body).toMatchObject({ model: "meta/llama-3.3-70b-instruct", stream: false });
    }
  }, 90_000);

  it("runs a claude-cli profile's extraction in plan mode, whatever its approval mode", async () => {
    const calls = join(home, "agent-cli-calls.jsonl");
    rmSync(calls, { force: true });
    writeFileSync(
      join(home, "agent-cli-answer.txt"),
      JSON.stringify({ objects: [{ name: "Finn", type: "Person", summary: "" }], activities: [], relations: [] }),
    );
    await openFolder(app.session, cliRoot, {
      storage: {
        [`orvane:ai-settings:${cliRoot}`]: JSON.stringify({
          profiles: [{ id: "default", name: "Claude Code (CLI)", provider: "claude-cli", apiKey: "", model: "", agentApprovalMode: "full-auto" }],
          selectedId: "default",
        }),
      },
      shows: ".orv-ontology-runs__chip",
      ms: 15_000,
    });
    expect(await extract(app.session)).toEqual({ phase: "done", error: null });
    expect(await ontologyIds(app.session, cliRoot)).toEqual(["obj:finn"]);

    const started = existsSync(calls)
      ? readFileSync(calls, "utf8")
          .trim()
          .split("\n")
          .map((l) => JSON.parse(l) as { program: string; argv: string[]; cwd: string })
      : [];
    const runs = started.filter((c) => c.program === "claude" && c.argv.includes("-p"));
    expect(runs).toHaveLength(1);
    const { argv, cwd } = runs[0];
    expect(cwd).toBe(cliRoot);
    expect(argv[argv.indexOf("-p") + 1]).toContain("@Finn plans.");
    expect(argv.slice(argv.indexOf("--permission-mode"), argv.indexOf("--permission-mode") + 2)).toEqual(["--permission-mode", "plan"]);
    expect(argv.filter((a) => a === "--permission-mode")).toHaveLength(1);
    expect(argv).not.toContain("--dangerously-skip-permissions");
    expect(argv).not.toContain("--input-format");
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
