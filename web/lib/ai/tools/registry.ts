// The registry of the tools the assistant may give a model: each feature registers its own (the
// knowledge graph its object tools) with its name, parameters and run, and the assistant reads
// them from here without importing the feature.
import type { ToolSpec } from "../types";
import { entries } from "../registry";
import type { ToolEffects } from "./types";

/** A tool's text for the model, whether it is an error, and what the tool changed (for the views to refresh). */
export interface ToolAnswer extends ToolEffects {
  text: string;
  error: boolean;
}

export interface AiTool extends ToolSpec {
  /** Runs the tool for the workspace at `root` with the model's arguments (not yet checked). */
  run: (root: string, args: unknown) => Promise<ToolAnswer>;
}

const tools = entries<AiTool>();

/** Adds a tool; a name already registered is refused. Answers the function that takes it out. */
export function registerTool(tool: AiTool): () => void {
  if (tools.list().some((t) => t.name === tool.name)) throw new Error(`a tool named ${tool.name} is already registered`);
  return tools.add(tool);
}

/** The registered tools as the model is told of them. */
export function toolSpecs(): ToolSpec[] {
  return tools.list().map(({ name, description, parameters }) => ({ name, description, parameters }));
}

/** Runs the named tool; an unknown name or a tool that throws answers an error text. */
export async function runTool(name: string, root: string, args: unknown): Promise<ToolAnswer> {
  const tool = tools.list().find((t) => t.name === name);
  if (!tool) return { text: `unknown tool: ${name}`, error: true };
  try {
    return await tool.run(root, args);
  } catch (error) {
    return { text: error instanceof Error ? error.message : String(error), error: true };
  }
}

export const subscribeTools = (listener: () => void): (() => void) => tools.subscribe(listener);
