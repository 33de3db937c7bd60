// The AI face: the providers, the one model service (CLI agent runs through the desktop's agent
// runner), the CLI agents' detection, the run log, the profile rules, the assistant's tools and
// the tasks features ask of the AI services; the web for them: search without a key, a page's
// readable text and a page fetched as text.
export { CLI_BINARIES, CLI_PROVIDERS, cliBinaryOf, isCliProvider, isUsableProfile, LOCAL_PROVIDER, type CliProvider } from "./profiles";
export {
  CLI_DETECTION_TTL_MS,
  detectCliAgents,
  DESKTOP_ONLY,
  exitCodeText,
  forgetCliAgents,
  NO_CLI_AGENTS,
  notCliProvider,
  PERMISSION_DENIED,
  PERMISSION_UNANSWERED,
  RUN_FAILED,
  TOOL_DETAIL_MAX,
  type CliAgents,
} from "./cli";
export { listProviders, providerFor, registerProvider, subscribeProviders, useProviders, type AiProvider } from "./providers";
export {
  callModel,
  chatComplete,
  CLI_NOT_CHAT,
  CLI_NOT_TEXT,
  completeText,
  modelServices,
  NO_PROVIDER,
  runCliAgent,
  useModelServices,
  type ModelCall,
  type ModelServices,
} from "./modelService";
export { NO_JSON_OBJECT, readJsonObject } from "./answers";
export { aiRunLog, registerRunLog, type RunLog, type RunLogFinish, type RunLogStart } from "./runLog";
export {
  ALL_TOOL_NAMES,
  APP_SURFACE_TOOLS,
  applyToolEffects,
  ASK_FIRST_TOOLS,
  cliToolList,
  CLI_TOOLS,
  CROSS_FOLDER_READERS,
  executeAssistantTool,
  FILE_WRITER_TOOLS,
  isSecretNote,
  provideHubTools,
  provideMindmapCodec,
  provideStickyNote,
  provideWebAccess,
  registerTool,
  registerToolRefresh,
  runTool,
  subscribeTools,
  TOOL_DECLARATIONS,
  TOOL_GROUPS,
  toolLabel,
  toolSpecs,
  toolsFor,
  UNTRUSTED,
  WORKSPACE_TOOLS,
  type AiTool,
  type AssistantToolResult,
  type EffectHost,
  type HubToolRunner,
  type MindDocument,
  type MindmapCodec,
  type StickyNoteItem,
  type ToolAnswer,
  type ToolContext,
  type ToolConversation,
  type ToolEffects,
  type ToolProvider,
  type WebAccess,
  type WebHit,
} from "./tools";
export * from "./usage";
export { aiTaskOf, defineAiTask, provideAiTask, useAiTask, type AiTask } from "./tasks";
export {
  commitMessageWithAi,
  editHtmlWithAi,
  editMarkdownWithAi,
  pullRequestTextWithAi,
  stripFence,
  suggestReminderWithAi,
  type CommitMessageInput,
  type HtmlEditInput,
  type MarkdownEditInput,
  type PullRequestInput,
  type TaskServices,
} from "./tasks";
export { httpProvider } from "./providers/http";
export { openRouterAccess, type OpenRouterAccess } from "./providers/openrouterAccess";
export { fetchPage, readPage, type PageText, type ReadablePage } from "./web/pages";
export { webSearch } from "./web/search";
export type { WebSearchHit } from "./web/parse";
export { DEFAULT_MODELS, HTTP_PROVIDERS, type HttpProvider } from "./providers/dispatch";
export {
  attachmentKind,
  dataUrl,
  keptText,
  MAX_ATTACHMENTS,
  MAX_FILE_BYTES,
  MAX_IMAGE_BYTES,
  MAX_TEXT_CHARS,
  mediaType,
  messageText,
  readAttachment,
  refusalOf,
  type AttachableFile,
  type AttachmentKind,
  type Refusal,
} from "./providers/attachments";
export type {
  ChatAttachment,
  ChatMessage,
  ChatRequest,
  ChatResult,
  CliAgentEvent,
  CliPermissionDecision,
  CliPermissionRequest,
  CliRunOptions,
  CliRunResult,
  ModelCallSettings,
  ToolCall,
  ToolResult,
  ToolSpec,
} from "./types";
export * from "./chat";
