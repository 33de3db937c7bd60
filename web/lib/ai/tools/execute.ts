// The one executor of the assistant's tools: checks a call's folder, sends it to its handler and
// answers a result for the model. It never throws: every failure is an error result.
import { normalizeRoot } from "@/lib/paths";

import { argsOf, errorText, fail } from "./args";
import { ALL_TOOL_NAMES, CROSS_FOLDER_READERS, MINDMAP_TOOLS, OBJECT_TOOLS } from "./catalogue";
import { runHubTool } from "./hub";
import { runMindmapTool } from "./mindmap";
import { runPersonalTool } from "./personal";
import { runTool } from "./registry";
import type { AssistantToolResult, ToolContext } from "./types";
import { runWebTool } from "./web";
import { runWorkspaceTool } from "./workspace";
import type { ToolCall } from "../types";

export const NO_OBJECT_API = "Object API is unavailable here (no analyzed ontology / not the main workspace).";

const KNOWN: ReadonlySet<string> = new Set(ALL_TOOL_NAMES);

/** The tools whose executors come with their own subsystems; until then they answer this. */
export const notYetAvailable = (name: string) => `The tool "${name}" is not available in this version of Orvane yet.`;

/**
 * Runs one call in the folder `root` (or the mounted folder its `folderRoot` names) with the
 * caller's context. select_workspace is never run here.
 */
export async function executeAssistantTool(root: string, call: ToolCall, ctx: ToolContext = {}): Promise<AssistantToolResult> {
  const name = typeof call?.name === "string" ? call.name : "";
  const args = argsOf(call?.arguments);
  try {
    if (!KNOWN.has(name) || name === "select_workspace") return fail(`Unknown tool "${name}".`);
    const folderRoot = typeof args.folderRoot === "string" ? args.folderRoot.trim() : "";
    let at = root;
    if (folderRoot !== "") {
      if (!CROSS_FOLDER_READERS.has(name)) return fail(`folderRoot is not supported by the mutating tool "${name}".`);
      const wanted = normalizeRoot(folderRoot);
      const folder = (ctx.workspaceFolders ?? []).find((f) => normalizeRoot(f.root) === wanted);
      if (!folder) return fail(`folderRoot is not one of this workspace's mounted folders: "${folderRoot}".`);
      at = folder.root;
    }
    if (MINDMAP_TOOLS.has(name)) return await runMindmapTool(name, at, args);
    if (OBJECT_TOOLS.has(name)) {
      if (!ctx.objectsRoot) return fail(NO_OBJECT_API);
      const answer = await runTool(name, ctx.objectsRoot, args);
      const { text, error, ...effects } = answer;
      return error ? { ...effects, content: text, isError: true } : { ...effects, content: text };
    }
    const result =
      (await runPersonalTool(name, args, ctx)) ??
      (await runHubTool(name, args, ctx, notYetAvailable)) ??
      (await runWebTool(name, args)) ??
      (await runWorkspaceTool(name, at, args, ctx));
    return result ?? fail(notYetAvailable(name));
  } catch (error) {
    return fail(`Tool "${name}" failed: ${errorText(error)}`);
  }
}
