// The chat's context from the other subsystems: the workspace's ontology context for the
// request's keywords (the knowledge graph's, centred on the open document) rendered as text,
// and the activity log each exchange is recorded in.
import type { ChatContextSource } from "@/lib/ai";
import { logActivity } from "@/lib/agents";
import { graphContext, ontologyTerms, type GraphContext } from "@/lib/graph";

const MAX_TERMS = 40;

/** The ontology context as the prompts carry it: one line per entity with its sources ("" when none). */
export async function ontologyContextText(graph: GraphContext, root: string, texts: readonly string[], activeRelPath?: string): Promise<string> {
  const terms = ontologyTerms(texts).slice(0, MAX_TERMS);
  if (terms.length === 0) return "";
  const answer = await graph.find(root, { terms, ...(activeRelPath ? { refs: [activeRelPath] } : {}) });
  if (!answer.available || answer.entities.length === 0) return "";
  return answer.entities
    .map((e) => {
      const sources = e.sources.map((s) => s.ref).filter(Boolean).slice(0, 5);
      return `- ${e.name} (${e.type || e.kind})${sources.length ? ` — sources: ${sources.join(", ")}` : ""}`;
    })
    .join("\n");
}

export const chatContextSource: ChatContextSource = {
  ontology: (root, texts, activeRelPath) => ontologyContextText(graphContext, root, texts, activeRelPath).catch(() => ""),
  logActivity: (root, entry) => void logActivity(root, entry),
};
