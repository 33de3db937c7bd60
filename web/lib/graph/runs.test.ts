import { describe, expect, it } from "vitest";

import type { AiCallSettings, ApprovalMode } from "@/lib/settings";

import { entityId, extractOntology, normalizeOntologyAnswer, readJsonObject, userMessage } from "./extraction";
import { createOntologyRun } from "./ontologyRun";
import { normalizeObjectType } from "./objectTypes";
import { createSchemaRun } from "./schemaRun";
import { fakeDeps, fakeGraph, fakeModel } from "./testing";
import { textToken, type RunInput } from "./workList";

const chat: AiCallSettings = { provider: "openai", apiKey: "k", model: "gpt-4o-mini", transcribeMethod: "whisper", transcribeModel: "", transcribeApiKey: "", transcribeLocale: "" };
const cli = (agentApprovalMode?: ApprovalMode): AiCallSettings => ({ ...chat, provider: "claude-cli", apiKey: "", model: "", ...(agentApprovalMode ? { agentApprovalMode } : {}) });

const ontologyAnswer = (names: string[]) => JSON.stringify({ objects: names.map((name) => ({ name, type: "Person", summary: "" })), activities: [], relations: [] });
/** An answer naming the people written as "@Name" in the document. */
const peopleIn = (user: string) => ontologyAnswer([...user.matchAll(/@(\w+)/g)].map((m) => m[1]));
const schemaAnswer = (apiName: string) => JSON.stringify({ objectTypes: [{ apiName, display: apiName, properties: [{ apiName: "name", type: "string" }] }] });

function workspace(notes: Record<string, string>, settings = chat) {
  const graph = fakeGraph();
  const map = new Map(Object.entries(notes));
  const input = (): RunInput => ({
    root: "/w",
    notes: [...map].map(([relPath, text]) => ({ relPath, title: relPath.replace(/\.md$/, ""), token: textToken(text) })),
    files: [],
    mindmaps: [],
    settings,
  });
  return { graph, map, input };
}

describe("the ontology run", () => {
  it("analyzes each note once; a second run skips all and still reports ok", async () => {
    const w = workspace({ "a.md": "@Ann meets @Bob", "b.md": "@Bob" });
    const model = fakeModel(peopleIn);
    const run = createOntologyRun(fakeDeps(w.graph, model.services, w.map));
    await run.start(w.input());
    expect(model.chats).toHaveLength(2);
    expect([...w.graph.entities.keys()].sort()).toEqual(["obj:ann", "obj:bob"]);
    expect(w.graph.markers("ontology")).toEqual({ "a.md": textToken("@Ann meets @Bob"), "b.md": textToken("@Bob") });
    expect(run.state.get()).toMatchObject({ phase: "done", total: 2, done: 2, failed: 0, objects: 2 });

    await run.start(w.input());
    expect(model.chats).toHaveLength(2);
    expect(model.runs[1].finish).toMatchObject({ status: "ok", counts: { docs: 2, done: 2, failed: 0 } });
  });

  it("re-analyzes an edited note after dropping what only it supported, and its schema marker", async () => {
    const w = workspace({ "a.md": "@Ann", "b.md": "@Bob" });
    const model = fakeModel((user) => (user.includes("objectTypes") ? schemaAnswer("Person") : peopleIn(user)));
    const deps = fakeDeps(w.graph, model.services, w.map);
    await createOntologyRun(deps).start(w.input());
    const schema = createSchemaRun(deps);
    await schema.start(w.input());
    expect(Object.keys(w.graph.markers("schema")).sort()).toEqual(["a.md", "b.md"]);
    // after the run, extracted objects whose type names an object type are bound to it
    expect(w.graph.entities.get("obj:ann")?.objectType).toBe("Person");

    w.map.set("a.md", "@Cleo");
    model.chats.length = 0;
    await createOntologyRun(deps).start(w.input());
    expect(model.chats).toHaveLength(1);
    expect([...w.graph.entities.keys()].sort()).toEqual(["obj:bob", "obj:cleo"]);
    expect(Object.keys(w.graph.markers("schema"))).toEqual(["b.md"]);
    expect(deps.refreshed).toEqual(["/w", "/w", "/w"]);
  });

  it.each([
    { name: "a blank note is marked without a call", body: "  \n", answer: "", calls: 0, entities: [] as string[] },
    { name: "fenced JSON among prose is read", body: "@x", answer: "Here:\n```json\n" + ontologyAnswer(["Ann"]) + "\n```\nDone.", calls: 1, entities: ["obj:ann"] },
    { name: 'an answer without "{" is no entities', body: "@x", answer: "nothing found", calls: 1, entities: [] },
    { name: "kana-only names all become obj:x", body: "@x", answer: ontologyAnswer(["サクラ", "ミドリ"]), calls: 1, entities: ["obj:x"] },
  ])("$name, and the note is marked", async ({ body, answer, calls, entities }) => {
    const w = workspace({ "n.md": body });
    const model = fakeModel(() => answer);
    await createOntologyRun(fakeDeps(w.graph, model.services, w.map)).start(w.input());
    expect(model.chats).toHaveLength(calls);
    expect([...w.graph.entities.keys()]).toEqual(entities);
    expect(w.graph.markers("ontology")).toEqual({ "n.md": textToken(body) });
  });

  it("never sends a secret note to the model, in either run", async () => {
    const w = workspace({ "vault.md": "```orvane-secret\n{}\n```", "open.md": "@Ann" });
    const model = fakeModel((user) => (user.includes("objectTypes") ? schemaAnswer("Person") : peopleIn(user)));
    const deps = fakeDeps(w.graph, model.services, w.map, new Set(["vault.md"]));
    w.map.set("vault.md", "@Secret plaintext that must stay here");
    await createOntologyRun(deps).start(w.input());
    await createSchemaRun(deps).start(w.input());
    expect(model.chats.length).toBe(2);
    expect(model.chats.join("\n")).not.toContain("Secret");
  });

  it("leaves a note unmarked when its CLI run fails to start or ends in error, and retries it", async () => {
    for (const failure of ["reject", "errored"] as const) {
      const w = workspace({ "a.md": "@Ann" }, cli());
      const model = fakeModel(peopleIn);
      model.setCli(async () => {
        if (failure === "reject") throw new Error("claude not found");
        return { errored: true, errorText: "rate limited" };
      });
      const run = createOntologyRun(fakeDeps(w.graph, model.services, w.map));
      await run.start(w.input());
      expect(w.graph.markers("ontology")).toEqual({});
      expect(run.state.get()).toMatchObject({ phase: "done", failed: 1, errorMsg: failure === "reject" ? "a: claude not found" : "a: rate limited" });
      model.setCli(async (o) => (o.onEvent({ type: "assistant", text: ontologyAnswer(["Ann"]) }), { errored: false }));
      await run.start(w.input());
      expect(w.graph.markers("ontology")).toEqual({ "a.md": textToken("@Ann") });
    }
  });

  it("runs every CLI extraction read-only, whatever the approval mode", async () => {
    for (const mode of [undefined, "full-auto", "ask", "safe"] as const) {
      const w = workspace({ "a.md": "@Ann" }, cli(mode));
      const model = fakeModel((p) => (p.includes("objectTypes") ? schemaAnswer("Person") : peopleIn(p)));
      const deps = fakeDeps(w.graph, model.services, w.map);
      await createOntologyRun(deps).start(w.input());
      await createSchemaRun(deps).start(w.input());
      expect(model.cliRuns).toHaveLength(2);
      for (const o of model.cliRuns) expect(o).toMatchObject({ provider: "claude-cli", root: "/w", readOnly: true, bypassPermissions: false, interactive: false });
    }
  });
});

describe("the schema run", () => {
  it("stopped after three items, goes on with the pending ones, done starting three higher", async () => {
    const w = workspace(Object.fromEntries(Array.from({ length: 5 }, (_, i) => [`n${i}.md`, `note ${i}`])));
    let calls = 0;
    const model = fakeModel(() => {
      if (++calls === 3) stoppable.stop();
      return schemaAnswer(`T${calls}`);
    });
    const stoppable = createSchemaRun(fakeDeps(w.graph, model.services, w.map));
    await stoppable.start(w.input());
    expect(stoppable.state.get()).toMatchObject({ phase: "idle", done: 3 });
    expect(model.runs[0].finish).toMatchObject({ status: "skip" });
    const seen: number[] = [];
    const unsubscribe = stoppable.state.subscribe(() => seen.push(stoppable.state.get().done));
    await stoppable.start(w.input());
    unsubscribe();
    expect(calls).toBe(5);
    expect(seen.find((d) => d > 0)).toBe(3);
    expect(stoppable.state.get()).toMatchObject({ phase: "done", done: 5, objectTypes: 5 });
    expect(stoppable.state.get().log.at(-1)).toBe("완료 · 5/5 · 타입 5");
  });

  it("on rebuild empties the types and inferences, then analyzes every item again", async () => {
    const w = workspace({ "a.md": "one", "b.md": "two" });
    const model = fakeModel(() => schemaAnswer("Fresh"));
    const deps = fakeDeps(w.graph, model.services, w.map);
    await createSchemaRun(deps).start(w.input());
    w.graph.setTypes([normalizeObjectType({ apiName: "Stale" })]);
    await w.graph.client.replaceOntologyInferences("/w", { inferredTypes: [{ entityId: "x", types: ["A"] }], inferredRelations: [], violations: [] });
    model.chats.length = 0;
    const run = createSchemaRun(deps);
    await run.rebuild(w.input());
    expect(model.chats).toHaveLength(2);
    expect(w.graph.types().map((t) => t.apiName)).toEqual(["Fresh"]);
    expect(w.graph.inferences().inferredTypes).toEqual([]);
    expect(run.state.get().log[0]).toBe("재구축 시작 · 문서 2 · 모델 openai · gpt-4o-mini");
  });

  it("fails an item whose CLI answer is not JSON, and keeps it pending", async () => {
    const w = workspace({ "a.md": "text" }, cli("full-auto"));
    const model = fakeModel(() => "I could not   find\n any types.");
    const run = createSchemaRun(fakeDeps(w.graph, model.services, w.map));
    await run.start(w.input());
    expect(run.state.get()).toMatchObject({ failed: 1, errorMsg: "a.md: 스키마 JSON 파싱 실패: I could not find any types." });
    expect(w.graph.markers("schema")).toEqual({});
  });
});

describe("reading model answers", () => {
  it("merges Alice and alice into the first, drops relations naming nothing or one item twice", () => {
    const result = normalizeOntologyAnswer({
      objects: [{ name: " Alice ", type: "Person" }, { name: "alice", type: "Robot" }, { name: "Acme" }, { name: "" }],
      activities: [{ name: "Kickoff", when: "2024-01-02" }],
      relations: [
        { subject: "ALICE", predicate: "worksFor", object: "acme" },
        { subject: "alice", predicate: "attends", object: "Kickoff" },
        { subject: "Alice", predicate: "knows", object: "alice" },
        { subject: "Alice", predicate: "knows", object: "Nobody" },
        { subject: "Alice", predicate: " ", object: "Acme" },
      ],
    });
    expect(result.entities).toEqual([
      { id: "obj:alice", kind: "object", name: "Alice", type: "Person", summary: "", attrs: "" },
      { id: "obj:acme", kind: "object", name: "Acme", type: "", summary: "", attrs: "" },
      { id: "act:kickoff", kind: "activity", name: "Kickoff", type: "", summary: "", attrs: '{"when":"2024-01-02"}' },
    ]);
    expect(result.relations).toEqual([
      { source: "obj:alice", target: "obj:acme", predicate: "worksFor" },
      { source: "obj:alice", target: "act:kickoff", predicate: "attends" },
    ]);
  });

  it.each([
    ["Ｆｕｌｌ　Ｗｉｄｔｈ", "obj:full-width"],
    ["서울 본사!", "obj:서울-본사"],
    ["ひらがな", "obj:x"],
    ["a".repeat(90), `obj:${"a".repeat(80)}`],
  ])("gives %s the id %s", (name, id) => expect(entityId("object", name)).toBe(id));

  it("reads the JSON between the outer braces and fails plainly without one", () => {
    expect(readJsonObject('noise {"a": {"b": 1}} tail')).toEqual({ a: { b: 1 } });
    expect(() => readJsonObject("} {")).toThrow("no JSON object");
  });

  it("cuts the document piece to 24,000 code units and lists at most 100 entities and 60 types", () => {
    const message = userMessage({
      doc: "d.md",
      title: "T",
      text: "x".repeat(30_000),
      root: "/w",
      knownEntities: Array.from({ length: 120 }, (_, i) => `E${i}`),
      knownTypeNames: Array.from({ length: 70 }, (_, i) => `T${i}`),
    });
    const [piece] = message.split("\n\n[알려진 엔티티]");
    expect(piece).toHaveLength(24_000);
    expect(message).toContain("\n- E99");
    expect(message).not.toContain("E100");
    expect(message).toContain("T59");
    expect(message).not.toContain("T60");
  });

  it("propagates a failing chat call", async () => {
    const model = fakeModel(() => "");
    model.services.chatComplete = async () => {
      throw new Error("openai 500: down");
    };
    await expect(extractOntology(model.services, chat, { doc: "d", title: "t", text: "x", root: "/w" })).rejects.toThrow("openai 500: down");
  });
});
