// The AI services' views: the AI chat panel and its hosts in the window, and the status bar's
// chip of the task runs' permission prompts.
export { AiChatView, isConfigured, type AiChatViewProps } from "./chat/AiChatView";
export { askChat, CHAT_SIDE, openChat, toggleChat, useChatMode } from "./chat/chatPanel";
export { AgentHubChat, chatItem, ChatSideBar, DocumentChat, GlobalChatIcon, runningChatRoots, useGlobalChatActive } from "./chat/ChatHosts";
export { workspaceCatalog } from "./chat/catalog";
export { permissionsItem, usePermissionPrompts } from "./tasks/PermissionsItem";
