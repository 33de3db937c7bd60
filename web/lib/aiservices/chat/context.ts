// The chat's context from the other subsystems: the master agent's persona and memory under the
// workspace's master settings (and the request remembered when memory is on), the workspace's
// ontology context for the request's keywords (the knowledge graph's extract, centred on the open
// document), the Sticky Note's hot items with their rule, and the activity log each exchange is
// recorded in. Secret notes reach none of it: the graph leaves them out of what it analyses, and
// the chat carries a document's name, never its text.
import type { ChatContextSource } from "@/lib/ai";
import {
  logActivity,
  masterMemoryText,
  ontologyContextText,
  ontologyKeywords,
  readStickyFocus,
  rememberUserRequest,
  stickyFocusBlock,
  stickyFocusRule,
  type OntologyContextRequest,
} from "@/lib/agents";
import { agentSettings, readSettingsSlice } from "@/lib/settings";

/** The chat's request to the ontology context: its keywords, centred on the open document. */
export function chatOntologyRequest(texts: readonly string[], activeRelPath?: string): OntologyContextRequest {
  return { terms: ontologyKeywords(texts), ...(activeRelPath ? { refs: [activeRelPath] } : {}), kindHint: "chat" };
}

/** The master settings of `root` as the chat uses them: persona, memory text (with memory on) and the switch. */
export function chatMaster(root: string, keywords: readonly string[] = [], now: number = Date.now()) {
  const s = readSettingsSlice(root, agentSettings);
  const memoryOn = s.masterMemoryEnabled !== false;
  const persona = s.masterAgentPersona?.trim() || undefined;
  const memory = memoryOn ? masterMemoryText(root, s, { keywords, now }) : "";
  return { ...(persona ? { persona } : {}), ...(memory ? { memory } : {}), memoryOn };
}

export const chatContextSource: ChatContextSource = {
  master: (root, keywords) => chatMaster(root, keywords),
  remember: (root, request) => void rememberUserRequest(root, request.text, { scopeLabel: request.scopeLabel, activeRelPath: request.activeRelPath }),
  keywords: (texts) => ontologyKeywords(texts),
  ontology: (root, texts, activeRelPath) => ontologyContextText(root, chatOntologyRequest(texts, activeRelPath)),
  hotItems: () => {
    const items = readStickyFocus();
    return { block: stickyFocusBlock(items), rule: stickyFocusRule(items) };
  },
  logActivity: (root, entry) => void logActivity(root, entry),
};
