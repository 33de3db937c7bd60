// What the agent hub's records point at, for the reference mirror: members at their AI profiles,
// workflows at their executors, schedules, tasks, runs, activities and AI runs at the goals,
// tasks, agents and documents they name. Only the fields read here are named.
import { registerReferenceSource, type ReferenceSource } from "@/lib/workspace";

import { useActivities, useAiRuns, useGoals, useSchedules, useTasks, useTeam, useWorkflows } from "./hooks";
import { displayTeam, systemAgentList } from "./team";

const given = (v: string | undefined): v is string => typeof v === "string" && v.trim() !== "";

interface Member {
  id: string;
  name: string;
  kind?: "master" | "member";
  aiProfileId?: string;
}
interface GoalRecord {
  id: string;
  title: string;
  updatedAt?: number;
}
interface Workflow {
  id: string;
  name: string;
  updatedAt?: number;
  executors?: Record<string, { kind?: string; agentId?: string; aiProfileId?: string }>;
}
interface Schedule {
  id: string;
  name: string;
  updatedAt?: number;
  workflowId?: string;
  aiProfileId?: string;
  lastHref?: string;
}
interface Task {
  id: string;
  title: string;
  goalId?: string;
  agentId?: string;
  aiProfileId?: string;
  workflowId?: string;
  resultDocs?: string[];
  updatedAt?: number;
}
interface Run {
  threadId: string;
  goalId: string;
  updatedAt?: number;
  queue?: string[];
  inFlight?: string[];
  completed?: string[];
  failed?: string[];
}
interface Activity {
  id: string;
  title: string;
  at: string;
  agentId: string;
  goalId?: string;
  taskId?: string;
  href?: string;
  resultDocs?: string[];
}
interface AiRun {
  id: string;
  title: string;
  at: string;
  agentId?: string;
  goalId?: string;
  taskId?: string;
  href?: string;
}

const team: ReferenceSource<Member> = {
  id: "team",
  order: 60,
  useRecords: (root) => useTeam(root).team,
  collect(records, c) {
    // the master agent exists whether or not the user has edited it: its activities point at it
    const members = displayTeam(records.map((r) => ({ role: "", ...r })));
    for (const m of members) {
      const id = c.record("agent", m.id, m.name);
      if (given(m.aiProfileId)) c.point(id, c.entity("ai-profile", m.aiProfileId), "agent-profile", "aiProfileId", "clear");
    }
    // and the system's own agents (the advisor, the scheduled runs, …), whose entries name them
    const known = new Set(members.map((m) => m.id));
    for (const a of systemAgentList()) if (!known.has(a.id)) c.record("agent", a.id, a.name);
  },
};

const goals: ReferenceSource<GoalRecord> = {
  id: "goals",
  order: 70,
  useRecords: (root) => useGoals(root).goals,
  collect(records, c) {
    for (const g of records) c.record("goal", g.id, g.title, g.updatedAt);
  },
};

const workflows: ReferenceSource<Workflow> = {
  id: "workflows",
  order: 80,
  useRecords: (root) => useWorkflows(root),
  collect(records, c) {
    for (const w of records) {
      const id = c.record("workflow", w.id, w.name, w.updatedAt);
      for (const [key, ex] of Object.entries(w.executors ?? {})) {
        const target = ex.kind === "agent" ? c.entity("agent", ex.agentId ?? "") : c.entity("ai-profile", ex.aiProfileId ?? "");
        c.point(id, target, "workflow-executor", `executors.${key}`, "clear");
      }
    }
  },
};

const schedules: ReferenceSource<Schedule> = {
  id: "schedules",
  order: 90,
  useRecords: (root) => useSchedules(root),
  collect(records, c) {
    for (const s of records) {
      const id = c.record("schedule", s.id, s.name, s.updatedAt);
      if (given(s.workflowId)) c.point(id, c.entity("workflow", s.workflowId), "schedule-workflow", "workflowId", "clear");
      if (given(s.aiProfileId)) c.point(id, c.entity("ai-profile", s.aiProfileId), "schedule-profile", "aiProfileId", "clear");
      c.address(id, s.lastHref, "lastHref");
    }
  },
};

const tasks: ReferenceSource<Task> = {
  id: "tasks",
  order: 100,
  useRecords: (root) => useTasks(root),
  collect(records, c) {
    for (const t of records) {
      const id = c.record("task", t.id, t.title, t.updatedAt);
      const links: Array<[string, string | undefined, string]> = [
        ["workflow", t.workflowId, "workflowId"],
        ["agent", t.agentId, "agentId"],
        ["ai-profile", t.aiProfileId, "aiProfileId"],
        ["goal", t.goalId, "goalId"],
      ];
      for (const [kind, value, location] of links) if (given(value)) c.point(id, c.entity(kind, value), `task-${kind}`, location, "clear");
      (t.resultDocs ?? []).forEach((p, i) => c.point(id, c.document(c.mainRoot, p), "task-result-document", `resultDocs.${i}`, "follow"));
    }
  },
};

const runs: ReferenceSource<Run> = {
  id: "runs",
  order: 110,
  collect(records, c) {
    for (const r of records) {
      const id = c.record("run", r.threadId, r.threadId, r.updatedAt);
      c.point(id, c.entity("goal", r.goalId), "run-goal", "goalId", "clear");
      [...(r.queue ?? []), ...(r.inFlight ?? []), ...(r.completed ?? []), ...(r.failed ?? [])].forEach((task, i) =>
        c.point(id, c.entity("task", task), "run-task", `tasks.${i}`, "clear"),
      );
    }
  },
};

const activities: ReferenceSource<Activity> = {
  id: "activities",
  order: 120,
  useRecords: (root) => useActivities(root),
  collect(records, c) {
    for (const a of records) {
      const id = c.record("activity", a.id, a.title, a.at);
      c.point(id, c.entity("agent", a.agentId), "activity-agent", "agentId", "preserve");
      if (given(a.goalId)) c.point(id, c.entity("goal", a.goalId), "activity-goal", "goalId", "preserve");
      if (given(a.taskId)) c.point(id, c.entity("task", a.taskId), "activity-task", "taskId", "preserve");
      c.address(id, a.href, "href");
      (a.resultDocs ?? []).forEach((p, i) => c.point(id, c.document(c.mainRoot, p), "activity-result-document", `resultDocs.${i}`, "follow"));
    }
  },
};

const aiRuns: ReferenceSource<AiRun> = {
  id: "aiRuns",
  order: 130,
  useRecords: (root) => useAiRuns(root).runs,
  collect(records, c) {
    for (const a of records) {
      const id = c.record("ai-run", a.id, a.title, a.at);
      for (const [kind, value, location] of [
        ["agent", a.agentId, "agentId"],
        ["goal", a.goalId, "goalId"],
        ["task", a.taskId, "taskId"],
      ] as const) {
        if (given(value)) c.point(id, c.entity(kind, value), `ai-run-${kind}`, location, "preserve");
      }
      c.address(id, a.href, "href");
    }
  },
};

/** The hub's reference sources, in the mirror's order. */
export const agentReferenceSources: readonly ReferenceSource[] = [
  team,
  goals,
  workflows,
  schedules,
  tasks,
  runs,
  activities,
  aiRuns,
] as ReferenceSource[];
