// Which tools a conversation offers its model: a provider with tool calling gets the workspace and
// object tools (plus the agent-screen tools on the agent screen, minus the app-surface tools in
// the global chat), a CLI agent the CLI tools (the same additions and removals) as a JSON list in
// its prompt, a provider without tool calling none; the global chat's routing stage gets
// select_workspace alone. Declarations are read from the one tool registry, in catalogue order.
import { isCliProvider } from "../profiles";
import type { ToolSpec } from "../types";
import { AGENT_SCREEN_TOOLS, ALL_TOOL_NAMES, APP_SURFACE_TOOLS, CLI_TOOLS, OBJECT_TOOLS, WORKSPACE_TOOLS } from "./catalogue";
import { toolSpecs } from "./registry";

export interface ToolProvider {
  /** The AI profile's provider id ("openai", "claude-cli", …). */
  id: string;
  /** False for a model without tool calling. */
  toolCalling?: boolean;
}

export interface ToolConversation {
  /** Where the chat runs: beside a workspace (or in a document's tools), on the agent screen, or as the global chat. */
  surface: "workspace" | "agent-screen" | "global";
  /** The global chat's routing stage, which only chooses the workspace. */
  routing?: boolean;
}

const ORDER = new Map(ALL_TOOL_NAMES.map((n, i) => [n, i]));

function specsOf(wanted: (name: string) => boolean): ToolSpec[] {
  return toolSpecs()
    .filter((s) => ORDER.has(s.name) && wanted(s.name))
    .sort((a, b) => ORDER.get(a.name)! - ORDER.get(b.name)!);
}

/** The tools offered to `provider` in `conversation`. */
export function toolsFor(provider: ToolProvider, conversation: ToolConversation): ToolSpec[] {
  if (conversation.routing) return specsOf((n) => n === "select_workspace");
  const cli = isCliProvider(provider.id);
  if (!cli && provider.toolCalling === false) return [];
  const base = cli ? CLI_TOOLS : new Set([...WORKSPACE_TOOLS, ...OBJECT_TOOLS]);
  return specsOf(
    (n) =>
      (base.has(n) || (conversation.surface === "agent-screen" && AGENT_SCREEN_TOOLS.has(n))) &&
      !(conversation.surface === "global" && APP_SURFACE_TOOLS.has(n)),
  );
}

/** The tools as a CLI agent's prompt describes them: a JSON list of {name, description, parameters}. */
export function cliToolList(tools: readonly ToolSpec[]): string {
  return JSON.stringify(tools.map(({ name, description, parameters }) => ({ name, description, parameters })));
}
