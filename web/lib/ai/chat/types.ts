// The AI chat's records: sessions (in memory only), their scope, the messages shown, the
// confirmations asked of the user, and what a host gives the controller.
import type { QueryClient } from "@tanstack/react-query";

import type { ToolContext } from "../tools";
import type { ChatAttachment, ChatMessage, ModelCallSettings } from "../types";

/** The global chat's host key. */
export const GLOBAL_CHAT_KEY = "orvane:global-chat";

export type ChatScopeKind = "doc" | "folder" | "agents" | "workspace";

export interface ChatScope {
  kind: ChatScopeKind;
  /** The document path, the folder key, the hub section, or "" for a workspace. */
  target: string;
  label: string;
  /** The folder the conversation works in. */
  root: string;
  activeRelPath?: string;
  activeName?: string;
  focusFolder?: string;
  agentsSection?: string;
}

export type ChatStatus = "idle" | "running" | "awaiting" | "done" | "error";
export type ToolState = "running" | "done" | "error" | "declined";

export type DisplayMessage =
  | { id: string; kind: "user"; text: string; attachments?: ChatAttachment[] }
  | { id: string; kind: "assistant"; text: string }
  | { id: string; kind: "error"; text: string }
  | { id: string; kind: "tool"; tool: string; label: string; state: ToolState; detail?: string };

/** What the user is asked: an ask-first tool, or (kind "permission") a CLI agent's tool use. */
export interface Confirmation {
  name: string;
  label: string;
  kind?: "permission";
  detail?: string;
}

export interface ChatSession {
  id: string;
  wsKey: string;
  scope: ChatScope;
  messages: DisplayMessage[];
  convo: ChatMessage[];
  running: boolean;
  status: ChatStatus;
  error: string | null;
  pendingConfirm: Confirmation | null;
  createdAt: number;
  updatedAt: number;
  cliSessionId?: string;
  /** The global chat: the main root of the workspace it routed to last. */
  routedRoot?: string;
}

/** A known workspace as the global chat's routing sees it. */
export interface GlobalWorkspace {
  workspaceId: string;
  root: string;
  name: string;
  description: string;
  active: boolean;
  folders: Array<{ root: string; name: string; main: boolean }>;
  todoListName?: string;
  todoGroups?: string[];
}

/** The agent screen's section the chat acts on. */
export interface AgentContext {
  section: string;
  summary: string;
  label: string;
}

/** What a host gives the controller: where it works, its settings and its capabilities. */
export interface ChatHost {
  /** The main root (the workspace's main folder). */
  root: string;
  /** The host key: the main root, or `GLOBAL_CHAT_KEY`. */
  sessionKey: string;
  /** The main root's workspace id or folder id, for the attachments' folder. */
  workspaceId?: string;
  workspaceFolders?: ReadonlyArray<{ root: string; name: string }>;
  /** The effective call settings of the selected profile; null without one. */
  settings: ModelCallSettings | null;
  /** Whether the provider's model takes tools (else the face's own rule decides). */
  toolCalling?: boolean;
  activeRelPath?: string;
  activeName?: string;
  focusFolder?: string;
  docScoped?: boolean;
  scopeLabel?: string;
  agentContext?: AgentContext;
  /** The known workspaces: present only for the global chat. */
  globalWorkspaces?: readonly GlobalWorkspace[];
  todoListName?: string;
  todoGroups?: readonly string[];
  /** The workspace flushes the open editor. */
  onBeforeRun?: () => unknown;
  onPathsMoved?: (moves: Array<{ from: string; to: string }>) => void;
  onFolderMoved?: (move: { from: string; to: string }) => void;
  onPathRemoved?: (relPath: string) => void;
  onFolderRemoved?: (relPath: string, removedPaths: string[]) => void;
  onRequestSecretConversion?: ToolContext["requestSecretConversion"];
  onSetFavorite?: ToolContext["setFavorite"];
  onSetSidebarPin?: ToolContext["setSidebarPin"];
  onOpenDocument?: ToolContext["openDocument"];
  stickyNote?: ToolContext["stickyNote"];
  /** The views' cache, refreshed after tools ran. */
  queryClient?: QueryClient;
}

/** A refused attachment. */
export interface AttachmentRejection {
  name: string;
  reason: "unsupported" | "too-large" | "too-many";
  maxBytes?: number;
}
