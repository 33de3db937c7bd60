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
  /** The tool's name (the conversation's record; providers send the call id). */
  name?: string;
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

/** What a CLI agent run reports as it goes: its text, a tool it uses (detail at most 120 characters), an error. */
export type CliAgentEvent = { type: "assistant"; text: string } | { type: "tool"; name: string; detail?: string } | { type: "error"; text: string };

/** A tool-permission question of an interactive run, as the agent asked it. */
export interface CliPermissionRequest {
  /** "tool" when the agent named none. */
  toolName: string;
  /** The tool's input, {} when the agent gave none. */
  input: Record<string, unknown>;
  toolUseId?: string;
  /** The agent's permission suggestions, as received. */
  suggestions?: unknown;
}

/** The answer to a permission question: allow (with the input to use instead) or deny (with why). */
export interface CliPermissionDecision {
  behavior: "allow" | "deny";
  updatedInput?: Record<string, unknown>;
  message?: string;
}

export interface CliRunOptions {
  /** An AI profile's provider id; only the CLI agents' ("claude-cli", "codex-cli") run. */
  provider: string;
  /** The folder the agent works in. */
  root: string;
  prompt: string;
  /** Empty counts as absent. */
  model?: string;
  /** The session of an earlier run to continue. */
  sessionId?: string;
  /** Let the agent act without asking (unattended runs only with the user's explicit switch). */
  bypassPermissions?: boolean;
  /** Plan mode or the read-only sandbox; one-shot runs whose prompt forbids edits pass it. */
  readOnly?: boolean;
  /** Ask `onPermission` before each tool use (claude only; bypass or read-only wins). */
  interactive?: boolean;
  onPermission?: (request: CliPermissionRequest) => CliPermissionDecision | Promise<CliPermissionDecision>;
  /** Told each new session id as soon as it is seen. */
  onSessionId?: (sessionId: string) => void;
  onEvent: (event: CliAgentEvent) => void;
  signal?: AbortSignal;
}

export interface CliRunResult {
  /** The last session id seen, else the one given. */
  sessionId?: string | null;
  errored: boolean;
  /** Present only when there is one. */
  errorText?: string;
}
