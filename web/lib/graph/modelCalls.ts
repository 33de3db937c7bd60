// The language-model services the ontology's extraction runs on: the one chat call, the CLI agent
// runner and the run log. They belong to the AI services; the window hands them in (see
// `registerOntologyModel`), and while none are given the extraction is not offered.
import type { AiCallSettings } from "@/lib/settings";

export interface ChatMessage {
  role: "system" | "user" | "assistant";
  content: string;
}

export interface ChatRequest {
  messages: ChatMessage[];
  maxTokens?: number;
}

export interface ChatResult {
  text: string;
}

export type CliAgentEvent = { type: "assistant"; text: string } | { type: "tool"; name: string; detail?: string } | { type: "error"; text: string };

export interface CliRunOptions {
  provider: string;
  root: string;
  prompt: string;
  model?: string;
  sessionId?: string;
  bypassPermissions?: boolean;
  readOnly?: boolean;
  interactive?: boolean;
  onEvent: (event: CliAgentEvent) => void;
  signal?: AbortSignal;
}

export interface CliRunResult {
  sessionId?: string | null;
  errored: boolean;
  errorText?: string;
}

export interface RunLogStart {
  kind: string;
  trigger: "user";
  engine: "llm";
  title: string;
  detail: string;
}

export interface RunLogFinish {
  status: "ok" | "skip" | "error";
  detail?: string;
  counts?: Record<string, number>;
  resultSurface?: string;
  error?: string;
}

/** The AI run log of a workspace: a started run answers the function that finishes it. */
export type RunLog = (root: string, start: RunLogStart) => (finish: RunLogFinish) => void;

export interface ModelServices {
  chatComplete: (settings: AiCallSettings, request: ChatRequest) => Promise<ChatResult>;
  runCliAgent: (options: CliRunOptions) => Promise<CliRunResult>;
  /** Whether CLI agents can run here (the desktop application). */
  isDesktop: () => boolean;
  runLog?: RunLog;
}
