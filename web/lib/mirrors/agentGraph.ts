// The agent hub's team, goals, tasks, activity log and orchestration runs as a small property
// graph: typed nodes and named relations, ready for the graph's agent tables.
import type { AgentHubData } from "./inputs";
import { lastSegment } from "./ids";

export interface AgentGraphNode {
  id: string;
  label: "agent" | "goal" | "task" | "activity" | "run" | "doc";
  name: string;
  at: string;
  props: Record<string, string>;
}

export interface AgentGraphEdge {
  from: string;
  to: string;
  rel: string;
}

export interface AgentGraph {
  nodes: AgentGraphNode[];
  edges: AgentGraphEdge[];
}

/** A non-empty text that does not begin with a URL scheme ("https://", "x-y+z.1://" ...). */
export function isWorkspacePath(text: string | undefined): text is string {
  return !!text && !/^[a-z][a-z0-9+.-]*:\/\//i.test(text);
}

const byCodeUnits = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);

const present = (v: string | undefined): v is string => typeof v === "string" && v !== "";

export function buildAgentGraph(hub: AgentHubData): AgentGraph {
  const nodes = new Map<string, AgentGraphNode>();
  const add = (node: AgentGraphNode) => {
    if (!nodes.has(node.id)) nodes.set(node.id, node);
  };
  const bareAgent = (agentId: string | undefined, agentName: string | undefined) => {
    if (present(agentId)) add({ id: `agent:${agentId}`, label: "agent", name: present(agentName) ? agentName : agentId, at: "", props: {} });
  };

  for (const m of hub.team) {
    const props: Record<string, string> = {};
    if (present(m.role)) props.role = m.role;
    if (present(m.title)) props.title = m.title;
    if (present(m.aiProfileId)) props.aiProfileId = m.aiProfileId;
    props.kind = m.kind ?? "member";
    add({ id: `agent:${m.id}`, label: "agent", name: m.name, at: "", props });
  }
  for (const g of hub.goals) add({ id: `goal:${g.id}`, label: "goal", name: g.title, at: "", props: { status: g.status } });
  for (const t of hub.tasks) {
    const props: Record<string, string> = { status: t.status };
    if (typeof t.order === "number" && Number.isFinite(t.order)) props.order = String(t.order);
    if (present(t.aiProfileId)) props.aiProfileId = t.aiProfileId;
    add({ id: `task:${t.id}`, label: "task", name: t.title, at: "", props });
    bareAgent(t.agentId, t.agentName);
  }
  for (const a of hub.activities) {
    const props: Record<string, string> = { kind: a.kind };
    if (present(a.detail)) props.detail = a.detail;
    add({ id: `activity:${a.id}`, label: "activity", name: a.title, at: a.at, props });
    bareAgent(a.agentId, a.agentName);
  }
  for (const r of hub.runs) {
    add({
      id: `run:${r.threadId}`,
      label: "run",
      name: r.goalId,
      at: new Date(Number.isFinite(r.startedAt) ? r.startedAt : 0).toISOString(),
      props: { status: r.status, attempt: String(r.attempt) },
    });
  }

  // Documents: a later mention of a path gives it its label, the first keeps its place.
  const docs = new Map<string, string>();
  for (const t of hub.tasks) for (const p of t.resultDocs ?? []) docs.set(p, lastSegment(p));
  for (const a of hub.activities) {
    if (isWorkspacePath(a.href)) docs.set(a.href, present(a.hrefLabel) ? a.hrefLabel : lastSegment(a.href));
    for (const p of a.resultDocs ?? []) docs.set(p, lastSegment(p));
  }
  for (const [path, label] of docs) if (path !== "") add({ id: `doc:${path}`, label: "doc", name: label, at: "", props: {} });

  const edges = new Map<string, AgentGraphEdge>();
  const relate = (from: string, rel: string, to: string) => {
    if (nodes.has(from) && nodes.has(to)) edges.set(`${from}|${rel}|${to}`, { from, to, rel });
  };
  for (const a of hub.activities) {
    const from = `activity:${a.id}`;
    relate(from, "by", `agent:${a.agentId}`);
    if (present(a.goalId)) relate(from, "about-goal", `goal:${a.goalId}`);
    if (present(a.taskId)) relate(from, "about-task", `task:${a.taskId}`);
    if (isWorkspacePath(a.href)) relate(from, "produced", `doc:${a.href}`);
    for (const p of a.resultDocs ?? []) relate(from, "produced", `doc:${p}`);
  }
  for (const t of hub.tasks) {
    const from = `task:${t.id}`;
    if (present(t.goalId)) relate(from, "in-goal", `goal:${t.goalId}`);
    if (present(t.agentId)) relate(from, "assigned-to", `agent:${t.agentId}`);
    for (const p of t.resultDocs ?? []) relate(from, "produced", `doc:${p}`);
  }
  for (const r of hub.runs) {
    const from = `run:${r.threadId}`;
    relate(from, "for-goal", `goal:${r.goalId}`);
    for (const id of [...(r.completed ?? []), ...(r.failed ?? []), ...(r.inFlight ?? [])]) relate(from, "ran", `task:${id}`);
  }

  return {
    nodes: [...nodes.values()].sort((a, b) => byCodeUnits(a.id, b.id)),
    edges: [...edges.entries()].sort(([a], [b]) => byCodeUnits(a, b)).map(([, e]) => e),
  };
}
