import { describe, expect, it } from "vitest";

import { buildAgentGraph } from "./agentGraph";
import type { AgentHubData } from "./inputs";

const hub = (over: Partial<AgentHubData>): AgentHubData => ({ team: [], goals: [], tasks: [], activities: [], runs: [], ...over });
const activity = (over: Partial<AgentHubData["activities"][number]>) => ({ id: "a1", title: "Wrote", at: "2024-05-01T10:00:00.000Z", kind: "task", agentId: "m1", ...over });

describe("buildAgentGraph", () => {
  it("names nodes by kind, fills props only where given, and orders nodes and edges by id", () => {
    const g = buildAgentGraph(
      hub({
        team: [{ id: "m1", name: "Writer", role: "writes", title: "", aiProfileId: "p1" }],
        goals: [{ id: "g1", title: "Ship", status: "active" }],
        tasks: [
          { id: "t2", title: "Second", status: "todo", order: 3, goalId: "g1", agentId: "m1" },
          { id: "t1", title: "First", status: "done", goalId: "gone", agentId: "ghost", agentName: "" },
        ],
        runs: [{ threadId: "r1", goalId: "g1", status: "running", attempt: 2, startedAt: 0, completed: ["t1"], failed: ["nope"], inFlight: ["t2"] }],
      }),
    );
    expect(g.nodes.map((n) => [n.id, n.label, n.name, n.at, n.props])).toEqual([
      ["agent:ghost", "agent", "ghost", "", {}],
      ["agent:m1", "agent", "Writer", "", { role: "writes", aiProfileId: "p1", kind: "member" }],
      ["goal:g1", "goal", "Ship", "", { status: "active" }],
      ["run:r1", "run", "g1", "1970-01-01T00:00:00.000Z", { status: "running", attempt: "2" }],
      ["task:t1", "task", "First", "", { status: "done" }],
      ["task:t2", "task", "Second", "", { status: "todo", order: "3" }],
    ]);
    expect(g.edges.map((e) => `${e.from}|${e.rel}|${e.to}`)).toEqual([
      "run:r1|for-goal|goal:g1",
      "run:r1|ran|task:t1",
      "run:r1|ran|task:t2",
      "task:t1|assigned-to|agent:ghost",
      "task:t2|assigned-to|agent:m1",
      "task:t2|in-goal|goal:g1",
    ]);
  });

  it.each([
    ["a web address makes no document", { href: "https://example.com/x" }, [], []],
    ["any scheme counts", { href: "Git+SSH://host/repo" }, [], []],
    ["a workspace path, labelled by the entry", { href: "notes/plan.md", hrefLabel: "The plan" }, [["doc:notes/plan.md", "The plan"]], ["activity:a1|produced|doc:notes/plan.md"]],
    ["a workspace path, labelled by its last segment", { href: "notes/plan.md" }, [["doc:notes/plan.md", "plan.md"]], ["activity:a1|produced|doc:notes/plan.md"]],
    [
      "result documents, one edge per path",
      { resultDocs: ["out/a.md", "out/a.md", "folder/"] },
      [["doc:folder/", "folder/"], ["doc:out/a.md", "a.md"]],
      ["activity:a1|produced|doc:folder/", "activity:a1|produced|doc:out/a.md"],
    ],
  ])("activity links: %s", (_name, fields, docs, produced) => {
    const g = buildAgentGraph(hub({ activities: [activity(fields)] }));
    expect(g.nodes.filter((n) => n.label === "doc").map((n) => [n.id, n.name])).toEqual(docs);
    expect(g.edges.filter((e) => e.rel === "produced").map((e) => `${e.from}|${e.rel}|${e.to}`)).toEqual(produced);
    expect(g.edges.find((e) => e.rel === "by")).toEqual({ from: "activity:a1", to: "agent:m1", rel: "by" });
  });

  it("keeps the first node of an id, and a later mention of a document gives its label", () => {
    const g = buildAgentGraph(
      hub({
        team: [{ id: "m1", name: "Member", role: "" }],
        tasks: [{ id: "t1", title: "T", status: "todo", agentId: "m1", agentName: "Other name", resultDocs: ["r/x.md"] }],
        activities: [activity({ agentName: "Yet another", href: "r/x.md", hrefLabel: "Result", detail: "d" })],
      }),
    );
    expect(g.nodes.find((n) => n.id === "agent:m1")?.name).toBe("Member");
    expect(g.nodes.find((n) => n.id === "doc:r/x.md")?.name).toBe("Result");
    expect(g.nodes.find((n) => n.id === "activity:a1")).toMatchObject({ at: "2024-05-01T10:00:00.000Z", props: { kind: "task", detail: "d" } });
  });
});
