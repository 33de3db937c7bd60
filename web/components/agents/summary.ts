// The text the hub's chat gets about the open section: a heading with the count and at most 40
// lines, one an item, for the model to read (always English: it is written for the model).
import { type AgentTask, type AiRun, type Decision, type Goal, type ResultDocEntry, type Schedule, type Skill, type TeamMember, type Workflow, cadenceLabel, parseFlowchart } from "@/lib/agents";

import type { SectionId } from "./hubState";

export const SUMMARY_LINES = 40;

export interface HubData {
  goals: readonly Goal[];
  tasks: readonly AgentTask[];
  team: readonly TeamMember[];
  decisions: readonly Decision[];
  runs: readonly AiRun[];
  activityCount: number;
  workflowCount: number;
  skillCount: number;
  /** Pending inbox suggestions, as far as the inbox lists them. */
  advice: ReadonlyArray<{ id: string; title: string; state?: string }>;
  /** Tasks running in this window (shown as "doing"). */
  running: ReadonlySet<string>;
  workflows?: readonly Workflow[];
  skills?: readonly Skill[];
  schedules?: readonly Schedule[];
  docs?: readonly ResultDocEntry[];
  /** The link digest's links. */
  links?: ReadonlyArray<{ id: string; title: string; status: string }>;
}

/** "<heading> (<n>):" and the lines, "… and <k> more" past 40; the empty text for none. */
export function listSummary(heading: string, lines: readonly string[], empty: string): string {
  if (lines.length === 0) return empty;
  const shown = lines.slice(0, SUMMARY_LINES);
  if (lines.length > SUMMARY_LINES) shown.push(`… and ${lines.length - SUMMARY_LINES} more`);
  return [`${heading} (${lines.length}):`, ...shown].join("\n");
}

const line = (id: string, title: string, state: string) => `- [${id}] ${title} (${state})`;

export function taskLine(task: AgentTask, running: ReadonlySet<string>): string {
  const state = running.has(task.id) ? "doing" : task.status;
  let text = line(task.id, task.title, state);
  if (task.agentName) text += `, @${task.agentName}`;
  if (task.aiProfileId) text += `, AI=${task.aiProfileId}`;
  return text;
}

export function memberLine(member: TeamMember): string {
  let text = line(member.id, member.name, member.title || member.role || "member");
  if (member.kind === "master" || member.id === "master") text += " [master]";
  if (member.proposedByAgent) text += " [suggested]";
  if (member.aiProfileId) text += ` [AI=${member.aiProfileId}]`;
  return text;
}

export function sectionSummary(section: SectionId, data: HubData): string {
  switch (section) {
    case "advising":
      return listSummary(
        "Pending AI advice",
        data.advice.map((a) => line(a.id, a.title, a.state ?? "pending")),
        "No pending AI advice.",
      );
    case "goal":
      return listSummary(
        "Goals",
        data.goals.map((g) => line(g.id, g.title, g.status)),
        "No goals yet.",
      );
    case "task":
      return listSummary(
        "Tasks",
        data.tasks.map((t) => taskLine(t, data.running)),
        "No tasks yet.",
      );
    case "org":
      return listSummary("Agents", data.team.map(memberLine), "No agents yet.");
    case "log": {
      const pending = data.decisions.filter((d) => d.status === "pending" && !d.report);
      const decisions = [`Pending decisions (${pending.length}):`, ...pending.slice(0, SUMMARY_LINES).map((d) => line(d.id, d.question, d.status))];
      if (pending.length > SUMMARY_LINES) decisions.push(`… and ${pending.length - SUMMARY_LINES} more`);
      const runs = listSummary(
        "Background AI runs",
        data.runs.map((r) => line(r.id, r.title, r.status)),
        "No background AI runs logged yet.",
      );
      return `${decisions.join("\n")}\n${runs}`;
    }
    case "dashboard": {
      const members = data.team.filter((m) => m.kind !== "master" && m.id !== "master" && !m.proposedByAgent).length;
      const active = data.goals.filter((g) => g.status === "active").length;
      const count = (s: string) => data.tasks.filter((t) => (data.running.has(t.id) ? "doing" : t.status) === s).length;
      const pending = data.decisions.filter((d) => d.status === "pending" && !d.report).length;
      return [
        `Agents: ${data.team.length} (members ${members})`,
        `Goals: ${data.goals.length} (active ${active})`,
        `Tasks: ${data.tasks.length} (todo ${count("todo")} · doing ${count("doing")} · done ${count("done")})`,
        `Workflows: ${data.workflowCount} · Skills: ${data.skillCount}`,
        `Pending decisions: ${pending}`,
      ].join("\n");
    }
    case "workflow":
      return listSummary(
        "Workflows",
        (data.workflows ?? []).map((w) => line(w.id, w.name, `${parseFlowchart(w.diagram).nodes.length} steps`)),
        "No workflows yet.",
      );
    case "skill":
      return listSummary(
        "Skills",
        (data.skills ?? []).map((k) => line(k.id, k.name, k.enabled ? "enabled" : "disabled")),
        "No skills yet.",
      );
    case "scheduled":
      return listSummary(
        "Scheduled runs",
        (data.schedules ?? []).map((s) => {
          let text = `${line(s.id, s.name, s.enabled ? "on" : "off")}, ${cadenceLabel(s.cadence)}`;
          if (s.lastStatus) text += `, last=${s.lastStatus}`;
          if (s.workflowId) text += `, workflow=${s.workflowId}`;
          return text;
        }),
        "No scheduled runs yet.",
      );
    case "docs":
      return listSummary(
        "AI-authored documents",
        (data.docs ?? []).map((d) => line(d.path, d.label, d.source === "task" ? "task run" : "agent")),
        "No AI-authored documents yet.",
      );
    case "links":
      return listSummary("Collected links", (data.links ?? []).map((l) => `- [${l.id}] ${l.title} (${l.status})`), "No links collected yet.");
    default:
      return "";
  }
}
