// Put into a real page: the agent inbox's enrichment of a card over the page's model service (the
// HTTP clients registered as the AI services register them, CLI runs through the back end).
import { enrichSuggestion, readInbox, type InboxSuggestion } from "@/lib/agents";
import { httpProvider, registerProvider, type ModelCallSettings } from "@/lib/ai";

registerProvider(httpProvider);

export function enrich(root: string, id: string, settings: ModelCallSettings): Promise<boolean> {
  return enrichSuggestion(root, id, { settings });
}

export const card = (root: string, id: string): InboxSuggestion | undefined => readInbox(root).suggestions.find((s) => s.id === id);
