// The shapes of a model call, shared by the providers, the model service and its callers.

/** What a call needs of an AI profile (the settings' call settings are of this shape). */
export interface ModelCallSettings {
  provider: string | null;
  apiKey: string;
  model: string;
  localBaseUrl?: string;
  agentAutoApprove?: boolean;
  agentApprovalMode?: "full-auto" | "ask" | "safe";
}

export interface ChatMessage {
  role: "system" | "user" | "assistant";
  content: string;
}

/** A tool the model may call: its name, what it does, and its parameters as a JSON Schema object. */
export interface ToolSpec {
  name: string;
  description: string;
  parameters: Record<string, unknown>;
}

export interface ChatRequest {
  messages: ChatMessage[];
  system?: string;
  tools?: ToolSpec[];
  maxTokens?: number;
}

export interface ToolCall {
  id: string;
  name: string;
  arguments: Record<string, unknown>;
}

export interface ChatResult {
  text: string;
  toolCalls?: ToolCall[];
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
