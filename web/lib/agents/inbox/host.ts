// What the inbox needs from subsystems it cannot reach itself: the workspace's AI call settings
// (kept by the settings) and the knowledge graph's figures. The AI services provide it; until they
// do, the analysis runs on heuristics only and the graph counts as unavailable.
import type { ModelCallSettings } from "@/lib/ai";

/** The graph's figures for the heuristics; null when the database is not available. */
export interface OntologyFigures {
  /** The ontology's object count (a failed read counts as 0). */
  objects: number;
  /** Of the given documents, how many changed since they were analysed; undefined when not known. */
  pendingDocs?: number;
  /** How many documents were analysed. */
  analysedDocs?: number;
}

/** The workspace's switches of the master agent and of the automatic runs. */
export interface AgentSwitches {
  masterAgentEnabled: boolean;
  masterMemoryEnabled: boolean;
  masterMemoryCompactContext: boolean;
  masterNotifySystem: boolean;
  masterAgentPersona?: string;
  agentTaskPipelineEnabled: boolean;
  agentTaskAutoRun: boolean;
  capabilityAutoRun: boolean;
}

export const DEFAULT_SWITCHES: AgentSwitches = {
  masterAgentEnabled: true,
  masterMemoryEnabled: true,
  masterMemoryCompactContext: false,
  masterNotifySystem: true,
  agentTaskPipelineEnabled: true,
  agentTaskAutoRun: false,
  capabilityAutoRun: false,
};

export interface InboxHost {
  /** The call settings of the workspace's selected AI profile (credentials loaded); null without one. */
  callSettings(root: string): Promise<ModelCallSettings | null>;
  /** The graph's figures for the documents given (path and the token of the body); null without the database. Never rejects. */
  ontology?(root: string, docs: ReadonlyArray<{ relPath: string; token: string }>): Promise<OntologyFigures | null>;
  /** The workspace's agent switches (the settings); the defaults without it. */
  switches?(root: string): AgentSwitches;
}

let host: InboxHost | null = null;

/** Installs the host; answers the function that takes it back. */
export function provideInboxHost(next: InboxHost): () => void {
  host = next;
  return () => {
    if (host === next) host = null;
  };
}

export const inboxHost = (): InboxHost | null => host;

/** The switches of a root through the host, else the defaults. */
export const agentSwitches = (root: string): AgentSwitches => {
  try {
    return host?.switches?.(root) ?? DEFAULT_SWITCHES;
  } catch {
    return DEFAULT_SWITCHES;
  }
};
