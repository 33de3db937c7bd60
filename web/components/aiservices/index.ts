// The AI services' views: the AI chat panel and its hosts in the window.
export { AiChatView, isConfigured, type AiChatViewProps } from "./chat/AiChatView";
export { askChat, CHAT_SIDE, openChat, toggleChat, useChatMode } from "./chat/chatPanel";
export { chatItem, ChatSideBar, DocumentChat, GlobalChatIcon, runningChatRoots, useGlobalChatActive } from "./chat/ChatHosts";
export { workspaceCatalog } from "./chat/catalog";
export { HubChat } from "./chat/HubChat";
