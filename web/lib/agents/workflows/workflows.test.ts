// The flowchart subset's round trip, the run order, the outline and export texts, the store and
// its exports.
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { type Flowchart, parseFlowchart, writeFlowchart } from "./flowchart";
import { coerceWorkflows, slugOf, stepOutline, workflowExportPath, workflowExportText, workflowRunOrder, type Workflow } from "./model";
import { addWorkflow, readWorkflows, removeWorkflow, setWorkflowExportFiles, updateWorkflow, workflowExportsSettled } from "./store";

describe("flowchart", () => {
  it("reads direction, shapes, labels and edge labels", () => {
    expect(parseFlowchart("flowchart LR\n  A[시작] -->|ok| B{검토}\n")).toEqual({
      direction: "LR",
      nodes: [
        { id: "A", label: "시작" },
        { id: "B", label: "검토", shape: "decision" },
      ],
      edges: [{ from: "A", to: "B", label: "ok" }],
    });
  });

  it("reads the four edge types, quotes, &quot;, chains and nodes only defined", () => {
    const text = [
      "graph tb",
      '  A["Say &quot;hi&quot; (twice)"] ==> B(round) -.-> C',
      "  C --- D",
      "  D --> A",
      "  E[Alone]",
      "  B[later label ignored]",
    ].join("\r\n");
    const chart = parseFlowchart(text);
    expect(chart.direction).toBe("TD");
    expect(chart.nodes).toEqual([
      { id: "A", label: 'Say "hi" (twice)' },
      { id: "B", label: "round", shape: "round" },
      { id: "C", label: "C" },
      { id: "D", label: "D" },
      { id: "E", label: "Alone" },
    ]);
    expect(chart.edges).toEqual([
      { from: "A", to: "B", type: "thick" },
      { from: "B", to: "C", type: "dotted" },
      { from: "C", to: "D", type: "open" },
      { from: "D", to: "A" },
    ]);
  });

  it("writes what it reads back to the same chart", () => {
    const chart: Flowchart = {
      direction: "RL",
      nodes: [
        { id: "A", label: "시작", shape: "round" },
        { id: "B", label: 'Check "a|b" [x]', shape: "decision" },
        { id: "C_2", label: "done #1" },
      ],
      edges: [
        { from: "A", to: "B", label: "go", type: "thick" },
        { from: "B", to: "C_2", type: "dotted" },
        { from: "B", to: "A", type: "open" },
        { from: "C_2", to: "A" },
        { from: "A", to: "missing" },
      ],
    };
    const text = writeFlowchart(chart);
    expect(text).toBe(
      [
        "flowchart RL",
        "  A(시작)",
        '  B{"Check &quot;a|b&quot; [x]"}',
        '  C_2["done #1"]',
        "  A ==>|go| B",
        "  B -.-> C_2",
        "  B --- A",
        "  C_2 --> A",
      ].join("\n"),
    );
    expect(parseFlowchart(text)).toEqual({ ...chart, edges: chart.edges.slice(0, 4) });
  });

  it("reads text that is no flowchart as an empty one", () => {
    expect(parseFlowchart("")).toEqual({ direction: "TD", nodes: [], edges: [] });
    expect(parseFlowchart("flowchart TD\n")).toEqual({ direction: "TD", nodes: [], edges: [] });
  });
});

describe("run order", () => {
  it("orders by the edges, ties in node order, with each step's predecessors", () => {
    const order = workflowRunOrder({
      diagram: "flowchart TD\n  A --> C\n  B --> C\n  C --> D\n  B --> D",
      content: { C: "merge" },
      skills: { D: "skill-1" },
      executors: { A: { kind: "agent", agentId: "ada" } },
    });
    expect(order.ok).toBe(true);
    if (!order.ok) return;
    expect(order.steps.map((s) => [s.node.id, s.predecessors.map((p) => p.id)])).toEqual([
      ["A", []],
      ["B", []],
      ["C", ["A", "B"]],
      // node order is that of first appearance: A, C, B, D
      ["D", ["C", "B"]],
    ]);
    expect(order.steps[2].content).toBe("merge");
    expect(order.steps[3].skillId).toBe("skill-1");
    expect(order.steps[0].executor).toEqual({ kind: "agent", agentId: "ada" });
  });

  it("names the nodes of a cycle, and an empty diagram", () => {
    expect(workflowRunOrder({ diagram: "flowchart TD\n  S --> A\n  A --> B\n  B --> A" })).toEqual({ ok: false, reason: "cycle", ids: ["A", "B"] });
    expect(workflowRunOrder({ diagram: "" })).toEqual({ ok: false, reason: "empty", ids: [] });
  });
});

const WORKFLOW: Workflow = {
  id: "0123456789abcdef",
  name: "Weekly \"review\" \\ 회의",
  description: "Look back",
  diagram: "flowchart TD\n  A(시작) --> B{OK?}\n  B ==>|yes| C[Write]\n  B -.-> A",
  content: { C: "Write the report" },
  skills: { C: "s1" },
  executors: { B: { kind: "provider", aiProfileId: "p1" }, C: { kind: "agent", agentId: "ada" } },
  createdAt: "2026-03-04T10:00:00.000Z",
  updatedAt: 1,
};

describe("texts", () => {
  it("makes slugs and export paths", () => {
    expect(slugOf("회의록", "workflow")).toBe("workflow");
    expect(slugOf("  Weekly -- Review!! ", "workflow")).toBe("weekly-review");
    expect(workflowExportPath(WORKFLOW)).toBe(".orvane/workflows/weekly-review-01234567.md");
  });

  it("writes the step outline and the export", () => {
    expect(stepOutline(WORKFLOW, (id) => (id === "s1" ? "Reports" : undefined))).toBe(
      [
        "단계:",
        "- 시작 (시작/끝)",
        "- OK? (조건) [실행: AI p1]",
        "- Write [실행: Agent ada] [스킬: Reports]: Write the report",
        "",
        "흐름:",
        "- 시작 → OK?",
        "- OK? → Write — yes (굵게)",
        "- OK? → 시작 (점선)",
      ].join("\n"),
    );
    expect(workflowExportText({ ...WORKFLOW, skills: undefined })).toBe(
      [
        "---",
        'name: "Weekly \\"review\\" \\\\ 회의"',
        'description: "Look back"',
        "---",
        "",
        "Look back",
        "",
        "## 다이어그램 (Mermaid)",
        "```mermaid",
        WORKFLOW.diagram,
        "```",
        "",
        "## 단계",
        "단계:",
        "- 시작 (시작/끝)",
        "- OK? (조건) [실행: AI p1]",
        "- Write [실행: Agent ada]: Write the report",
        "",
        "흐름:",
        "- 시작 → OK?",
        "- OK? → Write — yes (굵게)",
        "- OK? → 시작 (점선)",
        "",
      ].join("\n"),
    );
    expect(workflowExportText({ ...WORKFLOW, description: " ", diagram: "" })).toBe(
      ["---", 'name: "Weekly \\"review\\" \\\\ 회의"', 'description: " "', "---", "", "## 다이어그램 (Mermaid)", "```mermaid", "flowchart TD", "```", ""].join("\n"),
    );
  });

  it("reads stored lists: bad maps dropped, empty ones left out, newest first", () => {
    const list = coerceWorkflows([
      { id: "a", name: "Old", createdAt: "2026-01-01", layout: { A: { x: 1, y: 2 }, B: { x: "1", y: 2 } }, content: { A: " " }, executors: { A: { kind: "agent", agentId: " " } } },
      { id: "b", name: "New", createdAt: "2026-02-01", executors: { A: { kind: "provider", aiProfileId: " p " } } },
      { id: "a", name: "Repeat" },
      { name: "No id" },
    ]);
    expect(list).toEqual([
      { id: "b", name: "New", description: "", diagram: "", executors: { A: { kind: "provider", aiProfileId: "p" } }, createdAt: "2026-02-01", updatedAt: 0 },
      { id: "a", name: "Old", description: "", diagram: "", layout: { A: { x: 1, y: 2 } }, createdAt: "2026-01-01", updatedAt: 0 },
    ]);
  });
});

describe("workflow store", () => {
  const ROOT = "/home/u/Notes";
  const files = new Map<string, string>();
  let undo = () => {};
  beforeEach(() => {
    localStorage.clear();
    files.clear();
    undo = setWorkflowExportFiles(() => ({
      writeTextFile: async (p, t) => void files.set(p, t),
      deleteFile: async (p) => void files.delete(p),
    }));
  });
  afterEach(() => undo());

  it("keeps the exports in line with the list", async () => {
    const w = addWorkflow(ROOT, { name: " Plan ", description: " d " }, new Date("2026-03-04T10:00:00Z"))!;
    expect(w).toMatchObject({ name: "Plan", description: "d", diagram: "flowchart TD\n  A[시작] --> B[작업]\n  B --> C[검토]\n  C --> D[완료]" });
    expect(addWorkflow(ROOT, { name: "  " })).toBeNull();
    await workflowExportsSettled();
    expect([...files.keys()]).toEqual([`.orvane/workflows/plan-${w.id.slice(0, 8)}.md`]);

    expect(updateWorkflow(ROOT, w.id, { name: "Release plan", content: { A: "Start", B: "" } }, 5)).toBe(true);
    expect(updateWorkflow(ROOT, w.id, { name: " " })).toBe(false);
    await workflowExportsSettled();
    expect(readWorkflows(ROOT)[0]).toMatchObject({ name: "Release plan", content: { A: "Start" }, updatedAt: 5 });
    expect([...files.keys()]).toEqual([`.orvane/workflows/release-plan-${w.id.slice(0, 8)}.md`]);
    expect(files.values().next().value).toContain("- 시작: Start");

    removeWorkflow(ROOT, w.id);
    await workflowExportsSettled();
    expect(files.size).toBe(0);
  });
});
