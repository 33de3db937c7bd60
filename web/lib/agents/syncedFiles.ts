// The hub's `.orvane` files in the workspace's generic synchronisation: the team, goals, tasks
// and decisions with their codecs (a repaired file is written back repaired), and the files of the
// hub's schedules, orchestration runs, link digest, skills and workflows, mirrored as they are.
import type { SyncedFile } from "@/lib/workspace";

import { coerceDecisions } from "./decisions";
import { coerceGoals } from "./goals";
import { coerceTasks } from "./tasks";
import { coerceTeam } from "./team";

export const AGENT_SYNCED_FILES: readonly SyncedFile[] = [
  { name: "team.json", keyPrefix: "orvane:workspace-team:", store: "team", coerce: coerceTeam },
  { name: "goals.json", keyPrefix: "orvane:workspace-goals:", store: "goals", coerce: coerceGoals },
  { name: "tasks.json", keyPrefix: "orvane:workspace-tasks:", store: "tasks", coerce: coerceTasks },
  { name: "schedules.json", keyPrefix: "orvane:workspace-schedules:", store: "schedules" },
  { name: "decisions.json", keyPrefix: "orvane:workspace-decisions:", store: "decisions", coerce: coerceDecisions },
  { name: "orchestration-runs.json", keyPrefix: "orvane:orchestration-runs:", store: "orchestration-runs" },
  { name: "link-digest.json", keyPrefix: "orvane:link-digest:", store: "link-digest" },
  { name: "skills.json", keyPrefix: "orvane:workspace-skills:", store: "skills" },
  { name: "workflows.json", keyPrefix: "orvane:workspace-workflows:", store: "workflows" },
];
