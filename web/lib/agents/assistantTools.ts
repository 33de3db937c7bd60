// The assistant's skills tools and agent-screen tools over the hub's stores: skills, goals, tasks,
// the team, workflows, schedules and pending decisions, and the workspace's AI profiles (read
// through the source the caller gives, since the settings stand on this subsystem). Every check
// runs before a store is written, so a refused call changes nothing.
import type { AssistantToolResult, HubToolRunner, ToolContext } from "@/lib/ai";

import { pendingDecisions, readDecisions } from "./decisions";
import { addGoal, GOAL_STATUSES, type GoalStatus, readGoals, removeGoal, setGoalStatus, updateGoal } from "./goals";
import {
  addSchedule,
  type Cadence,
  coerceCadence,
  readSchedules,
  removeSchedule,
  scheduleStore,
  toggleSchedule,
  updateSchedule,
  type ScheduleChanges,
} from "./schedules";
import { addSkill, readSkills, removeSkill, updateSkill, type SkillInput } from "./skills";
import { addTask, normalizeTags, readTasks, removeTask, setTaskStatus, TASK_STATUSES, type TaskChanges, type TaskStatus, updateTask } from "./tasks";
import { addMember, displayTeam, isMaster, type MemberChanges, readTeam, removeMember, type TeamMember, updateMember } from "./team";
import {
  addWorkflow,
  DEFAULT_DIAGRAM,
  findWorkflow,
  parseFlowchart,
  readWorkflows,
  removeWorkflow,
  updateWorkflow,
  type WorkflowExecutor,
} from "./workflows";

type Args = Record<string, unknown>;

/** A profile as the tools may show it: never a key or any other credential. */
export interface ToolProfile {
  id: string;
  name: string;
  provider: string | null;
  model: string;
}

/** The AI profiles of a workspace and the id of the selected one. */
export type ProfileSource = (root: string) => { profiles: readonly ToolProfile[]; selectedId: string };

/** Lists show at most this many entries (the AI profiles are all shown); the count is the full one. */
export const HUB_LIST_CAP = 800;

const ok = (content: string): AssistantToolResult => ({ content });
const fail = (content: string): AssistantToolResult => ({ content, isError: true });
const str = (args: Args, key: string): string => (typeof args[key] === "string" ? (args[key] as string) : "");
const trim = (args: Args, key: string): string => str(args, key).trim();
const given = (args: Args, key: string): boolean => typeof args[key] === "string";
const flag = (args: Args, key: string): boolean | undefined => (typeof args[key] === "boolean" ? (args[key] as boolean) : undefined);
const num = (args: Args, key: string): number | undefined =>
  typeof args[key] === "number" && Number.isFinite(args[key]) ? (args[key] as number) : undefined;
const listed = (head: string, items: readonly unknown[]): AssistantToolResult => ok(`${head}\n${JSON.stringify(items.slice(0, HUB_LIST_CAP))}`);
const notFound = (thing: string, id: string) => fail(`No ${thing} found with id "${id}".`);
const ID_REQUIRED = fail("id is required");

// ---- skills ----

function runSkills(name: string, root: string, args: Args): AssistantToolResult {
  switch (name) {
    case "create_skill": {
      if (trim(args, "name") === "") return fail("name is required");
      const enabled = flag(args, "enabled") !== false;
      const skill = addSkill(root, { name: str(args, "name"), description: str(args, "description"), body: str(args, "body"), enabled });
      if (!skill) return fail("Failed to create the skill.");
      return ok(`Created skill "${skill.name}" (id ${skill.id})${enabled ? "" : " (disabled)"}.`);
    }
    case "list_skills": {
      const skills = readSkills(root).map((s) => ({ id: s.id, name: s.name, description: s.description, enabled: s.enabled }));
      return ok(`${skills.length} skill(s)\n${JSON.stringify(skills)}`);
    }
    case "update_skill": {
      const id = trim(args, "id");
      if (id === "") return ID_REQUIRED;
      const changes: Partial<SkillInput> = {};
      if (trim(args, "name") !== "") changes.name = str(args, "name");
      if (given(args, "description")) changes.description = str(args, "description");
      if (given(args, "body")) changes.body = str(args, "body");
      if (flag(args, "enabled") !== undefined) changes.enabled = flag(args, "enabled");
      if (Object.keys(changes).length === 0) return fail("Nothing to update — pass name, description, body and/or enabled.");
      if (!readSkills(root).some((s) => s.id === id)) return notFound("skill", id);
      if (!updateSkill(root, id, changes)) return fail("Failed to update the skill.");
      return ok(`Updated skill "${readSkills(root).find((s) => s.id === id)?.name ?? id}".`);
    }
    case "delete_skill": {
      const id = trim(args, "id");
      if (id === "") return ID_REQUIRED;
      const skill = readSkills(root).find((s) => s.id === id);
      if (!skill) return notFound("skill", id);
      if (!removeSkill(root, id)) return fail("Failed to delete the skill.");
      return ok(`Deleted skill "${skill.name}".`);
    }
  }
  return fail(`Unknown tool "${name}".`);
}

// ---- goals and tasks ----

const GOAL_STATUS_TEXT = `status must be one of ${GOAL_STATUSES.join(", ")}.`;
const TASK_STATUS_TEXT = `status must be one of ${TASK_STATUSES.join(", ")}.`;
const goalStatusOf = (v: string): GoalStatus | undefined => GOAL_STATUSES.find((s) => s === v);
const taskStatusOf = (v: string): TaskStatus | undefined => TASK_STATUSES.find((s) => s === v);

function runGoals(name: string, root: string, args: Args): AssistantToolResult {
  const goalOf = (id: string) => readGoals(root).find((g) => g.id === id);
  switch (name) {
    case "list_goals": {
      const goals = readGoals(root);
      return listed(
        `${goals.length} goal(s)`,
        goals.map((g) => ({ id: g.id, title: g.title, detail: g.detail, status: g.status })),
      );
    }
    case "create_goal": {
      const title = trim(args, "title");
      if (title === "") return fail("title is required");
      const status = goalStatusOf(trim(args, "status"));
      const id = addGoal(root, title, str(args, "detail"), new Date(), status ? { status, proposedByAgent: status === "proposed" } : {});
      const goal = id ? goalOf(id) : undefined;
      if (!goal) return fail("Failed to create the goal.");
      return ok(`Created goal "${goal.title}" (id ${goal.id}, ${goal.status}).`);
    }
    case "update_goal": {
      const id = trim(args, "id");
      if (id === "") return ID_REQUIRED;
      const changes: { title?: string; detail?: string } = {};
      if (trim(args, "title") !== "") changes.title = str(args, "title");
      if (given(args, "detail")) changes.detail = str(args, "detail");
      if (Object.keys(changes).length === 0) return fail("Nothing to update — pass title and/or detail.");
      if (!goalOf(id)) return notFound("goal", id);
      if (!updateGoal(root, id, changes)) return fail("Failed to update the goal.");
      return ok(`Updated goal "${goalOf(id)?.title ?? id}".`);
    }
    case "set_goal_status": {
      const id = trim(args, "id");
      if (id === "") return ID_REQUIRED;
      const status = goalStatusOf(trim(args, "status"));
      if (!status) return fail(GOAL_STATUS_TEXT);
      const goal = goalOf(id);
      if (!goal) return notFound("goal", id);
      if (!setGoalStatus(root, id, status)) return fail("Failed to update the goal.");
      return ok(`Goal "${goal.title}" → ${status}.`);
    }
    case "delete_goal": {
      const id = trim(args, "id");
      if (id === "") return ID_REQUIRED;
      const goal = goalOf(id);
      if (!goal) return notFound("goal", id);
      if (!removeGoal(root, id)) return fail("Failed to delete the goal.");
      return ok(`Deleted goal "${goal.title}".`);
    }
  }
  return fail(`Unknown tool "${name}".`);
}

/** The team as shown, the master first. */
function teamOf(root: string): TeamMember[] {
  const team = displayTeam(readTeam(root));
  return [...team.filter(isMaster), ...team.filter((m) => !isMaster(m))];
}

/** The member whose name matches `name` trimmed, in any case. */
function memberNamed(root: string, name: string): TeamMember | undefined {
  const wanted = name.trim().toLowerCase();
  return wanted === "" ? undefined : teamOf(root).find((m) => m.name.trim().toLowerCase() === wanted);
}

/** The tags given as texts (others dropped); undefined when the argument is not a list. */
const tagsOf = (v: unknown): string[] | undefined => (Array.isArray(v) ? normalizeTags(v.filter((t) => typeof t === "string")) : undefined);

function runTasks(name: string, root: string, args: Args, hasProfile: (id: string) => boolean): AssistantToolResult {
  const taskOf = (id: string) => readTasks(root).find((t) => t.id === id);
  const noProfile = (id: string) => fail(`No AI profile found with id "${id}".`);
  switch (name) {
    case "list_tasks": {
      const tasks = readTasks(root);
      return listed(
        `${tasks.length} task(s)`,
        tasks.map((t) => ({
          id: t.id,
          title: t.title,
          detail: t.detail,
          status: t.status,
          tags: t.tags,
          ...(t.agentName !== undefined ? { agentName: t.agentName } : {}),
          ...(t.aiProfileId !== undefined ? { aiProfileId: t.aiProfileId } : {}),
          ...(t.goalId !== undefined ? { goalId: t.goalId } : {}),
          ...(t.order !== undefined ? { order: t.order } : {}),
        })),
      );
    }
    case "create_task": {
      const title = trim(args, "title");
      if (title === "") return fail("title is required");
      const aiProfileId = trim(args, "aiProfileId");
      if (aiProfileId !== "" && !hasProfile(aiProfileId)) return noProfile(aiProfileId);
      const agentName = trim(args, "agentName");
      const member = memberNamed(root, agentName);
      const tags = tagsOf(args.tags);
      const task = addTask(root, {
        title,
        detail: str(args, "detail"),
        status: trim(args, "status"),
        ...(tags && tags.length > 0 ? { tags } : {}),
        ...(member ? { agentId: member.id, agentName: member.name } : agentName !== "" ? { agentName } : {}),
        ...(aiProfileId !== "" ? { aiProfileId } : {}),
        ...(trim(args, "goalId") !== "" ? { goalId: trim(args, "goalId") } : {}),
        ...(num(args, "order") !== undefined ? { order: num(args, "order") } : {}),
      });
      if (!task) return fail("Failed to create the task.");
      return ok(`Created task "${task.title}" (id ${task.id}, ${task.status}).`);
    }
    case "update_task": {
      const id = trim(args, "id");
      if (id === "") return ID_REQUIRED;
      const changes: TaskChanges = {};
      if (trim(args, "title") !== "") changes.title = str(args, "title");
      if (given(args, "detail")) changes.detail = str(args, "detail");
      const tags = tagsOf(args.tags);
      if (tags !== undefined) changes.tags = tags;
      if (given(args, "agentName")) {
        const agentName = trim(args, "agentName");
        if (agentName === "") Object.assign(changes, { agentId: "", agentName: "" });
        else {
          const member = memberNamed(root, agentName);
          if (!member) return fail(`No agent found with name "${agentName}".`);
          Object.assign(changes, { agentId: member.id, agentName: member.name });
        }
      }
      if (given(args, "aiProfileId")) {
        const aiProfileId = trim(args, "aiProfileId");
        if (aiProfileId !== "" && !hasProfile(aiProfileId)) return noProfile(aiProfileId);
        changes.aiProfileId = aiProfileId;
      }
      if (num(args, "order") !== undefined) changes.order = num(args, "order");
      if (Object.keys(changes).length === 0) return fail("Nothing to update — pass title, detail, tags, agentName, aiProfileId and/or order.");
      if (!taskOf(id)) return notFound("task", id);
      if (!updateTask(root, id, changes)) return fail("Failed to update the task.");
      return ok(`Updated task "${taskOf(id)?.title ?? id}".`);
    }
    case "set_task_status": {
      const id = trim(args, "id");
      if (id === "") return ID_REQUIRED;
      const status = taskStatusOf(trim(args, "status"));
      if (!status) return fail(TASK_STATUS_TEXT);
      const task = taskOf(id);
      if (!task) return notFound("task", id);
      if (!setTaskStatus(root, id, status)) return fail("Failed to update the task.");
      return ok(`Task "${task.title}" → ${status}.`);
    }
    case "delete_task": {
      const id = trim(args, "id");
      if (id === "") return ID_REQUIRED;
      const task = taskOf(id);
      if (!task) return notFound("task", id);
      if (!removeTask(root, id)) return fail("Failed to delete the task.");
      return ok(`Deleted task "${task.title}".`);
    }
  }
  return fail(`Unknown tool "${name}".`);
}

// ---- the team and the AI profiles ----

function runTeam(name: string, root: string, args: Args, hasProfile: (id: string) => boolean): AssistantToolResult {
  const noProfile = (id: string) => fail(`No AI profile found with id "${id}".`);
  switch (name) {
    case "list_agents": {
      const team = teamOf(root);
      return listed(
        `${team.length} agent(s)`,
        team.map((m) => ({
          id: m.id,
          name: m.name,
          role: m.role,
          ...(m.title !== undefined ? { title: m.title } : {}),
          ...(m.aiProfileId !== undefined ? { aiProfileId: m.aiProfileId } : {}),
          kind: isMaster(m) ? "master" : (m.kind ?? "member"),
          ...(m.proposedByAgent ? { proposedByAgent: true } : {}),
        })),
      );
    }
    case "create_agent": {
      const agentName = trim(args, "name");
      if (agentName === "") return fail("name is required");
      const aiProfileId = trim(args, "aiProfileId");
      if (aiProfileId !== "" && !hasProfile(aiProfileId)) return noProfile(aiProfileId);
      const member = addMember(root, agentName, str(args, "role"), str(args, "title"), aiProfileId, str(args, "persona"));
      if (!member) return fail("Failed to create the agent.");
      return ok(`Added agent "${member.name}" (id ${member.id}).`);
    }
    case "update_agent": {
      const id = trim(args, "id");
      if (id === "") return ID_REQUIRED;
      const changes: MemberChanges = {};
      if (trim(args, "name") !== "") changes.name = str(args, "name");
      for (const key of ["role", "title", "persona"] as const) if (given(args, key)) changes[key] = str(args, key);
      if (given(args, "aiProfileId")) {
        const aiProfileId = trim(args, "aiProfileId");
        if (aiProfileId !== "" && !hasProfile(aiProfileId)) return noProfile(aiProfileId);
        changes.aiProfileId = aiProfileId;
      }
      if (Object.keys(changes).length === 0) return fail("Nothing to update — pass name, role, title, persona and/or aiProfileId.");
      if (!teamOf(root).some((m) => m.id === id)) return notFound("agent", id);
      const member = updateMember(root, id, changes);
      if (!member) return fail("Failed to update the agent.");
      return ok(`Updated agent "${member.name}".`);
    }
    case "delete_agent": {
      const id = trim(args, "id");
      if (id === "") return ID_REQUIRED;
      const member = teamOf(root).find((m) => m.id === id);
      if (!member) return notFound("agent", id);
      if (isMaster(member)) return fail("The master agent cannot be removed.");
      if (!removeMember(root, id)) return fail("Failed to delete the agent.");
      return ok(`Removed agent "${member.name}".`);
    }
  }
  return fail(`Unknown tool "${name}".`);
}

function listProfiles(root: string, source: ProfileSource): AssistantToolResult {
  const { profiles, selectedId } = source(root);
  const selected = profiles.some((p) => p.id === selectedId) ? selectedId : profiles[0]?.id;
  const shown = profiles.map((p) => ({
    id: p.id,
    name: p.name,
    provider: p.provider,
    ...(p.model ? { model: p.model } : {}),
    selected: p.id === selected,
  }));
  return ok(`${shown.length} AI profile(s)\n${JSON.stringify(shown)}`);
}

// ---- workflows ----

type Maps = { content?: Record<string, string>; skills?: Record<string, string>; executors?: Record<string, WorkflowExecutor> };

const MALFORMED = {
  content: "content must contain valid nodeId/instruction items.",
  skills: "skills must contain valid nodeId/skillId items.",
  executors: "executors must contain valid nodeId/kind/targetId items.",
} as const;

const idText = (v: unknown): string => (typeof v === "string" ? v.trim() : "");

/** The given arrays as node maps; a text naming the first malformed one otherwise. */
function mapsOf(args: Args): Maps | string {
  const maps: Maps = {};
  for (const key of ["content", "skills", "executors"] as const) {
    const value = args[key];
    if (value === undefined) continue;
    if (!Array.isArray(value)) return MALFORMED[key];
    const out: Record<string, unknown> = {};
    for (const item of value) {
      if (item === null || typeof item !== "object" || Array.isArray(item)) return MALFORMED[key];
      const row = item as Record<string, unknown>;
      const nodeId = idText(row.nodeId);
      if (nodeId === "") return MALFORMED[key];
      if (key === "content") {
        if (typeof row.instruction !== "string") return MALFORMED[key];
        out[nodeId] = row.instruction;
      } else if (key === "skills") {
        const skillId = idText(row.skillId);
        if (skillId === "") return MALFORMED[key];
        out[nodeId] = skillId;
      } else {
        const targetId = idText(row.targetId);
        if (targetId === "" || (row.kind !== "agent" && row.kind !== "provider")) return MALFORMED[key];
        out[nodeId] = row.kind === "agent" ? { kind: "agent", agentId: targetId } : { kind: "provider", aiProfileId: targetId };
      }
    }
    (maps as Record<string, unknown>)[key] = out;
  }
  return maps;
}

/** The first fault of the maps against the diagram, the skills, the team and the profiles; null when sound. */
function mapsFault(root: string, diagram: string, maps: Maps, hasProfile: (id: string) => boolean): string | null {
  const nodes = new Set(parseFlowchart(diagram).nodes.map((n) => n.id));
  for (const map of [maps.content, maps.skills, maps.executors]) {
    for (const nodeId of Object.keys(map ?? {})) if (!nodes.has(nodeId)) return `No diagram node found with id "${nodeId}".`;
  }
  const skills = new Set(readSkills(root).map((s) => s.id));
  for (const skillId of Object.values(maps.skills ?? {})) if (!skills.has(skillId)) return `No skill found with id "${skillId}".`;
  const accepted = new Set(
    teamOf(root)
      .filter((m) => !m.proposedByAgent)
      .map((m) => m.id),
  );
  for (const ex of Object.values(maps.executors ?? {})) {
    if (ex.kind === "agent" && !accepted.has(ex.agentId)) return `No accepted Agent found with id "${ex.agentId}".`;
    if (ex.kind === "provider" && !hasProfile(ex.aiProfileId)) return `No AI profile found with id "${ex.aiProfileId}".`;
  }
  return null;
}

function runWorkflows(name: string, root: string, args: Args, hasProfile: (id: string) => boolean): AssistantToolResult {
  switch (name) {
    case "list_workflows": {
      const list = readWorkflows(root);
      return listed(
        `${list.length} workflow(s)`,
        list.map((w) => ({
          id: w.id,
          name: w.name,
          description: w.description,
          diagram: w.diagram,
          content: w.content ?? {},
          skills: w.skills ?? {},
          executors: w.executors ?? {},
        })),
      );
    }
    case "create_workflow": {
      const workflowName = trim(args, "name");
      if (workflowName === "") return fail("name is required");
      const diagram = trim(args, "diagram") !== "" ? str(args, "diagram") : DEFAULT_DIAGRAM;
      const maps = mapsOf(args);
      if (typeof maps === "string") return fail(maps);
      const fault = mapsFault(root, diagram, maps, hasProfile);
      if (fault) return fail(fault);
      const w = addWorkflow(root, { name: workflowName, description: str(args, "description"), diagram, ...maps });
      if (!w) return fail("Failed to create the workflow.");
      return ok(`Created workflow "${w.name}" (id ${w.id}).`);
    }
    case "update_workflow": {
      const id = trim(args, "id");
      if (id === "") return ID_REQUIRED;
      const current = findWorkflow(root, id);
      if (!current) return notFound("workflow", id);
      const maps = mapsOf(args);
      if (typeof maps === "string") return fail(maps);
      const changes: { name?: string; description?: string; diagram?: string } & Maps = { ...maps };
      if (trim(args, "name") !== "") changes.name = str(args, "name");
      if (given(args, "description")) changes.description = str(args, "description");
      if (given(args, "diagram")) changes.diagram = str(args, "diagram");
      if (Object.keys(changes).length === 0) return fail("Nothing to update — pass name, description, diagram, content, skills and/or executors.");
      const fault = mapsFault(root, changes.diagram ?? current.diagram, maps, hasProfile);
      if (fault) return fail(fault);
      if (!updateWorkflow(root, id, changes)) return fail("Failed to update the workflow.");
      return ok(`Updated workflow "${findWorkflow(root, id)?.name ?? id}".`);
    }
    case "delete_workflow": {
      const id = trim(args, "id");
      if (id === "") return ID_REQUIRED;
      const w = findWorkflow(root, id);
      if (!w) return notFound("workflow", id);
      if (!removeWorkflow(root, id)) return fail("Failed to delete the workflow.");
      return ok(`Deleted workflow "${w.name}".`);
    }
  }
  return fail(`Unknown tool "${name}".`);
}

// ---- schedules ----

const NO_WORKFLOW_ID = "workflowId is required; create or select a Workflow first.";
const BAD_CADENCE = "cadence is invalid for its selected kind.";

/** The cadence a tool argument gives: "once" from a parsable `atIso`, the others by the schedules' own rules. */
export function toolCadence(v: unknown): Cadence | null {
  if (v === null || typeof v !== "object" || Array.isArray(v)) return null;
  const c = v as Record<string, unknown>;
  if (c.kind === "once" && typeof c.atIso === "string") {
    const atMs = Date.parse(c.atIso.trim());
    return Number.isFinite(atMs) ? { kind: "once", atMs } : null;
  }
  return coerceCadence(c);
}

function runSchedules(name: string, root: string, args: Args, hasProfile: (id: string) => boolean): AssistantToolResult {
  const scheduleOf = (id: string) => scheduleStore.read(root).find((s) => s.id === id);
  const noProfile = (id: string) => fail(`No AI profile found with id "${id}".`);
  switch (name) {
    case "list_schedules": {
      const list = readSchedules(root);
      return listed(
        `${list.length} schedule(s)`,
        list.map((s) => ({
          id: s.id,
          name: s.name,
          workflowId: s.workflowId,
          prompt: s.prompt,
          cadence: s.cadence,
          enabled: s.enabled,
          aiProfileId: s.aiProfileId,
          nextRunAt: s.nextRunAt,
          lastStatus: s.lastStatus,
          lastError: s.lastError,
        })),
      );
    }
    case "create_schedule": {
      const scheduleName = trim(args, "name");
      if (scheduleName === "") return fail("name is required");
      const workflowId = trim(args, "workflowId");
      if (workflowId === "") return fail(NO_WORKFLOW_ID);
      if (!findWorkflow(root, workflowId)) return notFound("workflow", workflowId);
      if (args.cadence === undefined) return fail("cadence is required");
      const cadence = toolCadence(args.cadence);
      if (!cadence) return fail(BAD_CADENCE);
      const aiProfileId = trim(args, "aiProfileId");
      if (aiProfileId !== "" && !hasProfile(aiProfileId)) return noProfile(aiProfileId);
      const enabled = flag(args, "enabled");
      const id = addSchedule(root, {
        name: scheduleName,
        prompt: str(args, "prompt"),
        workflowId,
        cadence,
        ...(aiProfileId !== "" ? { aiProfileId } : {}),
        ...(enabled !== undefined ? { enabled } : {}),
        autoApprove: flag(args, "autoApprove") === true,
      });
      if (!id) return fail("Failed to create the Schedule.");
      return ok(`Created schedule "${scheduleName}" (id ${id}) for workflow ${workflowId}.`);
    }
    case "update_schedule": {
      const id = trim(args, "id");
      if (id === "") return ID_REQUIRED;
      const changes: ScheduleChanges = {};
      if (given(args, "name")) {
        if (trim(args, "name") === "") return fail("name is required");
        changes.name = str(args, "name");
      }
      if (given(args, "workflowId")) {
        const workflowId = trim(args, "workflowId");
        if (workflowId === "") return fail(NO_WORKFLOW_ID);
        if (!findWorkflow(root, workflowId)) return notFound("workflow", workflowId);
        changes.workflowId = workflowId;
      }
      if (given(args, "prompt")) changes.prompt = str(args, "prompt");
      if (args.cadence !== undefined) {
        const cadence = toolCadence(args.cadence);
        if (!cadence) return fail(BAD_CADENCE);
        changes.cadence = cadence;
      }
      if (given(args, "aiProfileId")) {
        const aiProfileId = trim(args, "aiProfileId");
        if (aiProfileId !== "" && !hasProfile(aiProfileId)) return noProfile(aiProfileId);
        changes.aiProfileId = aiProfileId;
      }
      for (const key of ["autoApprove", "enabled"] as const) if (flag(args, key) !== undefined) changes[key] = flag(args, key);
      if (Object.keys(changes).length === 0) return fail("Nothing to update.");
      if (!scheduleOf(id)) return notFound("schedule", id);
      if (!updateSchedule(root, id, changes)) return fail("Failed to update the schedule.");
      return ok(`Updated schedule "${scheduleOf(id)?.name ?? id}".`);
    }
    case "toggle_schedule": {
      const id = trim(args, "id");
      if (id === "") return ID_REQUIRED;
      if (!scheduleOf(id)) return notFound("schedule", id);
      if (!toggleSchedule(root, id)) return fail("Failed to update the schedule.");
      const s = scheduleOf(id)!;
      return ok(`Schedule "${s.name}" is now ${s.enabled ? "enabled" : "paused"}.`);
    }
    case "delete_schedule": {
      const id = trim(args, "id");
      if (id === "") return ID_REQUIRED;
      const s = scheduleOf(id);
      if (!s) return notFound("schedule", id);
      if (!removeSchedule(root, id)) return fail("Failed to delete the schedule.");
      return ok(`Deleted schedule "${s.name}".`);
    }
  }
  return fail(`Unknown tool "${name}".`);
}

function listDecisions(root: string): AssistantToolResult {
  const list = pendingDecisions(readDecisions(root));
  return listed(
    `${list.length} decision(s)`,
    list.map((d) => ({ id: d.id, question: d.question, kind: d.kind, choices: d.choices, answer: d.answer, status: d.status })),
  );
}

const GOAL_TOOLS = new Set(["list_goals", "create_goal", "update_goal", "set_goal_status", "delete_goal"]);
const TASK_TOOLS = new Set(["list_tasks", "create_task", "update_task", "set_task_status", "delete_task"]);
const TEAM_TOOLS = new Set(["list_agents", "create_agent", "update_agent", "delete_agent"]);
const WORKFLOW_TOOLS = new Set(["list_workflows", "create_workflow", "update_workflow", "delete_workflow"]);
const SCHEDULE_TOOLS = new Set(["list_schedules", "create_schedule", "update_schedule", "toggle_schedule", "delete_schedule"]);
const SKILL_TOOLS = new Set(["create_skill", "list_skills", "update_skill", "delete_skill"]);

/** The runner of the skills and agent-screen tools, reading the AI profiles from `profiles`. */
export function hubToolRunner(profiles: ProfileSource): HubToolRunner {
  return (name: string, args: Args, ctx: ToolContext): AssistantToolResult => {
    if (SKILL_TOOLS.has(name)) return ctx.skillsRoot ? runSkills(name, ctx.skillsRoot, args) : fail("Skills are unavailable in this context.");
    const root = ctx.agentsRoot;
    if (!root) return fail(`Unknown tool "${name}".`);
    let known: Set<string> | null = null;
    const hasProfile = (id: string) => (known ??= new Set(profiles(root).profiles.map((p) => p.id))).has(id);
    if (GOAL_TOOLS.has(name)) return runGoals(name, root, args);
    if (TASK_TOOLS.has(name)) return runTasks(name, root, args, hasProfile);
    if (TEAM_TOOLS.has(name)) return runTeam(name, root, args, hasProfile);
    if (WORKFLOW_TOOLS.has(name)) return runWorkflows(name, root, args, hasProfile);
    if (SCHEDULE_TOOLS.has(name)) return runSchedules(name, root, args, hasProfile);
    if (name === "list_ai_profiles") return listProfiles(root, profiles);
    if (name === "list_decisions") return listDecisions(root);
    return fail(`Unknown tool "${name}".`);
  };
}
