// The skills tools and the agent-screen tools run over the agent hub's stores, which stand on this
// face: the hub gives their runner here. Each group needs its root in the call's context (the
// skills the workspace's main root, the agent-screen tools the root given only on the agent
// screen); without it the call answers that the data is unavailable in this context.
import { type Args, fail } from "./args";
import { TOOL_GROUPS } from "./catalogue";
import type { AssistantToolResult, ToolContext } from "./types";

/** Runs a skills or agent-screen tool with its root present in `ctx`; the arguments are an object. */
export type HubToolRunner = (name: string, args: Args, ctx: ToolContext) => Promise<AssistantToolResult> | AssistantToolResult;

const SKILLS: ReadonlySet<string> = new Set(TOOL_GROUPS.skills);

/** What each agent-screen tool works on, as its "unavailable" text names it. */
const THINGS: Readonly<Record<string, string>> = {
  ...Object.fromEntries(["list_goals", "create_goal", "update_goal", "set_goal_status", "delete_goal"].map((n) => [n, "Goals"])),
  ...Object.fromEntries(["list_tasks", "create_task", "update_task", "set_task_status", "delete_task"].map((n) => [n, "Tasks"])),
  list_ai_profiles: "AI profiles",
  ...Object.fromEntries(["list_agents", "create_agent", "update_agent", "delete_agent"].map((n) => [n, "Agents"])),
  ...Object.fromEntries(["list_workflows", "create_workflow", "update_workflow", "delete_workflow"].map((n) => [n, "Workflows"])),
  ...Object.fromEntries(["list_schedules", "create_schedule", "update_schedule", "toggle_schedule", "delete_schedule"].map((n) => [n, "Schedules"])),
  list_decisions: "Decisions",
};

export const unavailable = (things: string) => `${things} are unavailable in this context.`;

let provided: HubToolRunner | null = null;

/** Gives the skills and agent-screen tools their runner; answers the withdrawal. */
export function provideHubTools(runner: HubToolRunner): () => void {
  provided = runner;
  return () => {
    if (provided === runner) provided = null;
  };
}

/**
 * Runs a skills or agent-screen tool; null for any other tool. `missing` answers a call that has
 * its root while no runner was given.
 */
export async function runHubTool(name: string, args: Args, ctx: ToolContext, missing: (name: string) => string): Promise<AssistantToolResult | null> {
  if (SKILLS.has(name)) {
    if (!ctx.skillsRoot) return fail(unavailable("Skills"));
  } else if (THINGS[name] !== undefined) {
    if (!ctx.agentsRoot) return fail(unavailable(THINGS[name]));
  } else return null;
  return provided ? await provided(name, args, ctx) : fail(missing(name));
}
