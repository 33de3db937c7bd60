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

/** A file given with a user message (its text for text files, Base64 data for images and PDFs). */
export interface ChatAttachment {
  id: string;
  name: string;
  kind: "image" | "pdf" | "text" | "binary";
  mimeType: string;
  size: number;
  text?: string;
  dataBase64?: string;
}

/** The answer of one tool call, sent back to the model. */
export interface ToolResult {
  callId: string;
  content: string;
  isError?: boolean;
}

/**
 * One message of a conversation. A "system" message is read as part of the system text (callers
 * that build a single turn put their instructions there).
 */
export interface ChatMessage {
  role: "system" | "user" | "assistant" | "tool";
  content: string;
  /** User messages: the files given with them. */
  attachments?: ChatAttachment[];
  /** Assistant messages: the tools the model called. */
  toolCalls?: ToolCall[];
  /** Tool messages: the answers of those calls. */
  toolResults?: ToolResult[];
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
