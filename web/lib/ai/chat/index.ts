// The AI chat: the session store, the controller and its hook, the attachments, the global
// chat's routing, and the context the AI services provide.
export * from "./types";
export { readAttachments, attachmentPath, attachmentWorkspaceId, fnv1a36 } from "./attachments";
export { balancedObject, cliToolCall, firstJsonObject } from "./extract";
export { routeWorkspace, acceptRoute, fallbackRoute, NO_WORKSPACES } from "./routing";
export {
  cancel,
  closeSession,
  DECLINED,
  CANCELLED,
  ensureSession,
  MAX_ROUNDS,
  newSession,
  NO_PROVIDER_TEXT,
  openScoped,
  reset,
  resolveConfirm,
  scopeOf,
  selectSession,
  send,
} from "./controller";
export { allSessions, chatVersion, resetChatStore, subscribeChat } from "./store";
export { chatServices, provideChatContext, type ChatActivity, type ChatContextSource, type ChatServices } from "./services";
export { useAiChat, type AiChat } from "./useAiChat";
