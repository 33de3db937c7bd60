// The ontology context that agent prompts carry, in the real application under Xvfb over a
// workspace whose graph database is filled through the real ingest commands: a term equal to an
// entity's name puts it first with its neighbours one point lower; a term found only in one
// summary still gives a context; a long rendering is cut to 2,400 characters ending in "…"; the
// freshness line counts the analysed, changed and new documents and asks for re-indexing; with
// the database closed there is no context and the hub's prompts carry no block. A task
// recommendation on a CLI profile runs the stand-in claude in plan mode with the block in its
// prompt.
import { chmodSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { bundle } from "../bundle";
import { invoke, openFolder } from "./steps";
import { inPage, useApp } from "./webdriver";

const web = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const base = mkdtempSync(join(tmpdir(), "orvane-desktop-ontoctx-"));
const home = join(base, "home");
const root = join(base, "ws");
mkdirSync(root, { recursive: true });
writeFileSync(join(root, "Launch.md"), "# Launch\n");
mkdirSync(join(home, ".local", "bin"), { recursive: true });
copyFileSync(join(web, "e2e", "fixtures", "agent-cli.py"), join(home, ".local", "bin", "claude"));
chmodSync(join(home, ".local", "bin", "claude"), 0o755);

const DAY = 86_400_000;
// twelve entities whose names alone make a block of about 3,000 characters
const LONG = Array.from({ length: 12 }, (_, i) => `Archive ${i} ${"기록".repeat(110)}`);

// "냉동" is said once, inside a word of a long summary: too little for the semantic search to find
const HARBOR =
  "부두, 크레인, 예인선, 철도 측선, 세관 창고, 도선사, 여객선, 등대, 부표, 계류장, 선착장, 조선소, 그물 창고, 경매장, " +
  "항만 관리소, 해양 경찰, 구명정, 저인망 어선, 준설선, 바지선, 방파제, 잔교, 연료 부두, 신호탑, 조위계, 무적, 그리고 옛 어시장 뒤편의 냉동창고";

interface Entity {
  id: string;
  name: string;
  score: number;
}
interface Context {
  available: boolean;
  entities: Entity[];
  relations: Array<{ source: string; predicate: string; target: string }>;
  freshness: { analyzedCount: number; newCount: number; changedCount: number; coveragePct: number };
  truncated: boolean;
}

describe("the ontology context on the desktop", () => {
  const app = useApp({ HOME: home });
  afterAll(() => rmSync(base, { recursive: true, force: true }));
  const page = <T>(body: string) => inPage<T>(app.session, `const H = window.OntologyContext; const root = ${JSON.stringify(root)}; ${body}`);
  const call = <T>(cmd: string, args: object) => invoke<T>(app.session, cmd, { root, ...args });

  beforeAll(async () => {
    await openFolder(app.session, root, { shows: ".orv-statusbar" });
    const code = await bundle("e2e/harness/ontology-context.ts", "OntologyContext");
    await app.session.execute(
      `const s = document.createElement("script"); s.textContent = arguments[0]; document.head.appendChild(s); return true;`,
      [code],
    );
    expect(await call<{ connected: boolean }>("graphdb_open", {})).toMatchObject({ connected: true });
    expect(
      await page(
        `return await H.graphClient.ingestSchema(root, [
           { apiName: "Project", display: "프로젝트", primaryKey: "name", properties: [{ apiName: "name", type: "string" }],
             actions: [{ apiName: "close", display: "닫기" }, { apiName: "archive" }] },
           { apiName: "Place" } ].map((t) => H.normalizeObjectType(t)), true);`,
      ),
    ).toEqual({ objectTypes: 2 });
    const entity = (id: string, name: string, type: string, summary = "", kind = "object") => ({ id, kind, name, type, summary, attrs: "" });
    expect(
      await call("graphdb_ingest_ontology", {
        reset: true,
        source: { kind: "note", ref: "Launch.md", title: "Launch" },
        entities: [
          entity("obj:launch", "Launch", "Project", "The spring rocket launch"),
          entity("obj:budget", "Budget", "Plan"),
          entity("obj:finance", "Finance", "Team"),
          entity("act:review", "Review", "Meeting", "", "activity"),
          entity("obj:harbor", "Harbor", "Place", HARBOR),
          entity("obj:dock", "Dock", "Place"),
        ],
        relations: [
          { source: "obj:launch", target: "obj:budget", predicate: "needs" },
          { source: "obj:launch", target: "act:review", predicate: "reviewedIn" },
          { source: "obj:budget", target: "obj:finance", predicate: "ownedBy" },
          { source: "obj:harbor", target: "obj:dock", predicate: "near" },
        ],
      }),
    ).toEqual({ entities: 6, relations: 4 });
    expect(
      await call("graphdb_ingest_ontology", {
        reset: false,
        source: { kind: "note", ref: "Archive.md", title: "Archive" },
        entities: LONG.map((name, i) => entity(`obj:archive-${i}`, name, "Record")),
        relations: [],
      }),
    ).toEqual({ entities: 12, relations: 0 });
    expect(
      await call("graphdb_bind_instances", {
        bindings: [{ id: "obj:launch", objectType: "Project", primaryKey: "Launch", props: { name: "Launch", owner: "Ann" } }],
      }),
    ).toEqual({
      bound: 1,
    });
    // ten analysed documents, two days ago
    const at = new Date(Date.now() - 2 * DAY).toISOString();
    for (let i = 0; i < 10; i++) await call("graphdb_mark_analyzed_doc", { kind: "ontology", relPath: `Doc${i}.md`, token: `t${i}`, at });
    await page(`H.contributeOntologyContext(H.createOntologyContextBuilder(H.graphClient)); return true;`);
  }, 90_000);

  const build = (request: object, options: object = {}) =>
    page<{ ctx: Context; text: string }>(
      `H.clearOntologySnapshot();
       const ctx = await H.createOntologyContextBuilder(H.graphClient).build(root, ${JSON.stringify(request)}, ${JSON.stringify(options)});
       return { ctx, text: H.renderOntologyContext(ctx) };`,
    );
  const scores = (ctx: Context) => ctx.entities.map((e) => [e.name, e.score]);

  // twenty current documents: Doc0..7 as analysed, Doc8..9 changed since, ten never analysed
  const docs = Array.from({ length: 20 }, (_, i) => ({ relPath: `Doc${i}.md`, token: i < 8 ? `t${i}` : `new${i}` }));

  it.each([
    {
      name: "a term equal to an entity's name selects it first, its neighbours one lower",
      request: { terms: ["launch"] },
      check: ({ ctx, text }: { ctx: Context; text: string }) => {
        expect(ctx.entities[0]).toMatchObject({ name: "Launch", score: 4 });
        expect(scores(ctx).slice(1).sort()).toEqual([
          ["Budget", 3],
          ["Review", 3],
        ]);
        expect(ctx.relations.map((r) => `${r.source} ${r.predicate} ${r.target}`).sort()).toEqual([
          "Launch needs Budget",
          "Launch reviewedIn Review",
        ]);
        const lines = text.split("\n");
        expect(lines[0]).toBe("개요: 객체 17 · 활동 1 · 관계 4");
        expect(lines, text).toContain("- Launch (Project) — The spring rocket launch (출처: Launch.md)");
        expect(lines, text).toContain("- Review (Meeting · 활동) (출처: Launch.md)");
        expect(lines, text).toContain('- Project "Launch": name=Launch, owner=Ann');
        expect(lines, text).toContain("실행 가능 액션: Project.close(닫기), Project.archive(archive)");
        expect(lines.at(-1)).toBe("온톨로지 기준: 마지막 분석 2일 전");
      },
    },
    {
      name: "a term found only in one summary still gives a context (the weak-match fallback)",
      request: { terms: ["냉동"] },
      check: ({ ctx }: { ctx: Context; text: string }) => expect(scores(ctx)).toEqual([["Harbor", 1]]),
    },
    {
      name: "a rendering of 3,000 characters is cut to 2,400 ending in …",
      request: { terms: ["archive"] },
      check: ({ ctx, text }: { ctx: Context; text: string }) => {
        expect(ctx.entities).toHaveLength(12);
        expect(text).toHaveLength(2_400);
        expect(text.endsWith("…")).toBe(true);
        expect(text.startsWith("개요: 객체 17 · 활동 1 · 관계 4\n")).toBe(true);
      },
    },
    {
      name: "freshness counts the current documents and asks for re-indexing",
      request: { terms: ["launch"] },
      options: { docs },
      check: ({ ctx, text }: { ctx: Context; text: string }) => {
        expect(ctx.freshness).toMatchObject({ analyzedCount: 8, newCount: 10, changedCount: 2, coveragePct: 40 });
        expect(text.split("\n").at(-1)).toBe("온톨로지 기준: 마지막 분석 2일 전 · 변경/신규 문서 12개 — 재인덱싱 권장");
      },
    },
    {
      name: "freshness without the documents counts the markers alone",
      request: { terms: ["launch"] },
      check: ({ ctx }: { ctx: Context; text: string }) =>
        expect(ctx.freshness).toMatchObject({ analyzedCount: 10, newCount: -1, changedCount: -1, coveragePct: -1 }),
    },
  ])("$name", async ({ request, options, check }) => {
    check(await build(request, options));
  });

  it("renders the whole long block beyond the budget when the caller raises it", async () => {
    const { text } = await build({ terms: ["archive"] }, { budget: { maxChars: 100_000 } });
    expect(text.length).toBeGreaterThanOrEqual(3_000);
    const cut = await build({ terms: ["archive"] });
    expect(cut.text.slice(0, -1)).toBe(text.slice(0, 2_399));
  });

  it("runs a task recommendation on a CLI profile in plan mode, the block in its prompt", async () => {
    writeFileSync(
      join(home, "agent-cli-answer.txt"),
      JSON.stringify({
        tasks: [
          { title: "Launch checklist", detail: "d", aiProfileId: "cli" },
          { title: "Budget review", aiProfileId: "ghost" },
        ],
      }),
    );
    const got = await page<{
      outcome: unknown;
      tasks: Array<{ title: string; goalId?: string; aiProfileId?: string }>;
      goals: Array<{ id: string; title: string; status: string }>;
      open: string;
    }>(
      `H.clearOntologySnapshot();
       const open = H.addGoal(root, "Launch checklist");
       const outcome = await H.recommendTasks({
         root, settings: { provider: "claude-cli", apiKey: "", model: "" }, workspaceName: "ws", noteCount: 1,
         noteTitles: ["Launch"], profiles: [{ id: "cli", name: "Claude", provider: "claude-cli", model: "" }],
         model: { chatComplete: H.chatComplete, runCliAgent: H.runCliAgent, isDesktop: () => true } });
       return { outcome, open, tasks: H.readTasks(root), goals: H.readGoals(root) };`,
    );
    expect(got.outcome).toEqual({ status: "ok", added: 2 });
    const budgetGoal = got.goals.find((g) => g.title === "Budget review");
    expect(budgetGoal?.status).toBe("proposed");
    expect(got.tasks.map((t) => [t.title, t.goalId, t.aiProfileId])).toEqual([
      ["Launch checklist", got.open, "cli"],
      ["Budget review", budgetGoal?.id, undefined],
    ]);
    const calls = existsSync(join(home, "agent-cli-calls.jsonl"))
      ? readFileSync(join(home, "agent-cli-calls.jsonl"), "utf8")
          .trim()
          .split("\n")
          .map((l) => JSON.parse(l) as { program: string; argv: string[]; cwd: string })
      : [];
    expect(calls).toHaveLength(1);
    expect(calls[0].argv).toEqual(expect.arrayContaining(["--permission-mode", "plan"]));
    expect(calls[0].argv).not.toContain("--dangerously-skip-permissions");
    const prompt = calls[0].argv[calls[0].argv.indexOf("-p") + 1];
    expect(prompt).toContain("온톨로지 컨텍스트:\n개요: 객체 17 · 활동 1 · 관계 4");
  }, 30_000);

  it("has no context with the database closed, and the hub's prompts carry no block", async () => {
    const prompts = (body: string) =>
      page<{ text: string; users: string[] }>(
        `H.clearOntologySnapshot();
         ${body}
         const users = [];
         const model = { chatComplete: async (_s, req) => { users.push(req.messages[0].content); return { text: '{"goals":[]}' }; }, runCliAgent: H.runCliAgent, isDesktop: () => true };
         const text = await H.ontologyContextText(root, { terms: ["launch"] });
         H.clearOntologySnapshot();
         await H.recommendGoals({ root, settings: { provider: "openai", apiKey: "sk", model: "m" }, workspaceName: "ws", noteCount: 1, noteTitles: ["Launch"], model });
         return { text, users };`,
      );
    const open = await prompts("");
    expect(open.text.startsWith("개요: 객체 17")).toBe(true);
    expect(open.users[0]).toContain("온톨로지 컨텍스트:\n개요: 객체 17");

    const closed = await prompts(`await H.graphClient.close();`);
    expect(closed.text).toBe("");
    expect(closed.users[0]).not.toContain("온톨로지");
    const ctx = (await build({ terms: ["launch"] })).ctx;
    expect(ctx).toMatchObject({ available: false, entities: [], relations: [], truncated: false, charBudget: 2_400 });
  }, 30_000);
});
