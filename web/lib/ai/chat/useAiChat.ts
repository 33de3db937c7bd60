// The hook over the chat's session store for one host: its sessions and active one, the active
// session's state, and the operations bound to the host.
import { useMemo, useSyncExternalStore } from "react";

import { isCliProvider } from "../profiles";
import * as chat from "./controller";
import { chatServices, type ChatServices } from "./services";
import { chatVersion, hostOf, hostSessions, sessionOf, subscribeChat } from "./store";
import type { ChatHost, ChatScope, ChatSession, Confirmation, DisplayMessage } from "./types";
import type { ChatAttachment } from "../types";

export interface AiChat {
  sessions: ChatSession[];
  activeId: string | null;
  active: ChatSession | null;
  messages: DisplayMessage[];
  status: "working" | "idle";
  busy: boolean;
  error: string | null;
  pendingConfirm: Confirmation | null;
  toolsEnabled: boolean;
  send(text: string, attachments?: readonly ChatAttachment[]): Promise<void>;
  cancel(): void;
  resolveConfirm(yes: boolean): void;
  reset(): void;
  selectSession(id: string): void;
  newSession(): string;
  ensureSession(): string;
  closeSession(id: string): void;
  openScoped(scope: ChatScope): string;
}

export function useAiChat(host: ChatHost, services: ChatServices = chatServices): AiChat {
  const version = useSyncExternalStore(subscribeChat, chatVersion, chatVersion);
  const key = host.sessionKey;
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const sessions = useMemo(() => hostSessions(key), [key, version]);
  const activeId = hostOf(key).active;
  const active = (activeId ? sessionOf(activeId) : undefined) ?? null;
  const provider = host.settings?.provider ?? "";
  const working = active != null && (active.status === "running" || active.status === "awaiting");
  const current = () => hostOf(key).active;
  return {
    sessions,
    activeId,
    active,
    messages: active?.messages ?? [],
    status: working ? "working" : "idle",
    busy: working,
    error: active?.error ?? null,
    pendingConfirm: active?.pendingConfirm ?? null,
    toolsEnabled: provider !== "" && (isCliProvider(provider) || (host.toolCalling ?? services.toolCalling(provider))),
    send: (text, attachments = []) => chat.send(host, services, text, attachments),
    cancel: () => void (current() && chat.cancel(current()!)),
    resolveConfirm: (yes) => void (current() && chat.resolveConfirm(current()!, yes)),
    reset: () => void (current() && chat.reset(current()!)),
    selectSession: (id) => chat.selectSession(key, id),
    newSession: () => chat.newSession(host),
    ensureSession: () => chat.ensureSession(host),
    closeSession: (id) => chat.closeSession(id),
    openScoped: (scope) => chat.openScoped(key, scope),
  };
}
