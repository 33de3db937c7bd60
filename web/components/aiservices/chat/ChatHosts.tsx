"use client";
// The chat's hosts in the window: the right side's chat (the workspace chat, keyed by the main
// root, or the global chat across the known workspaces), the document tools' chat tab (the
// focused document's conversation), the status bar's chat chip and the rail's global chat.
import { useMemo, useSyncExternalStore } from "react";

import { hubChatKey, type HubChatProps } from "@/lib/agents";
import { GLOBAL_CHAT_KEY, allSessions, subscribeChat } from "@/lib/ai";
import { useI18n } from "@/lib/i18n";
import { normalizeRoot } from "@/lib/paths";
import { StatusChip } from "@/components/workspace";
import {
  setRightPanel,
  subscribeWorkspaceStore,
  useRightPanel,
  workspaceSnapshot,
  type DocumentToolProps,
  type SideBarProps,
  type StatusChipProps,
  type StatusItem,
} from "@/lib/workspace";

import { AiChatView } from "./AiChatView";
import { workspaceCatalog } from "./catalog";
import { CHAT_SIDE, seedConsumed, toggleChat, useChatMode, useChatSeed } from "./chatPanel";
import { useChatHost } from "./useChatHost";

const close = () => setRightPanel(null);

/** The right side's chat: the workspace's own, or the global chat. */
export function ChatSideBar({ root, open }: SideBarProps) {
  const { t } = useI18n();
  const mode = useChatMode();
  const seed = useChatSeed();
  const host = useChatHost(root);
  const version = useSyncExternalStore(subscribeWorkspaceStore, () => workspaceSnapshot(), () => workspaceSnapshot());
  const catalog = useMemo(() => (mode === "global" ? workspaceCatalog(version.root ?? root) : undefined), [mode, version, root]);
  if (!open) return null;
  if (mode === "global")
    return <AiChatView key="global" {...host} sessionKey={GLOBAL_CHAT_KEY} globalWorkspaces={catalog} scopeLabel={t("chat.scope.allWorkspaces")} onClose={close} />;
  return <AiChatView key={root} {...host} sessionKey={root} seed={seed} onSeedConsumed={seedConsumed} onClose={close} />;
}

/** The agent hub's chat column: conversations about the hub section the user is on. */
export function AgentHubChat({ root, agentContext, onClose }: HubChatProps) {
  const host = useChatHost(root);
  return <AiChatView {...host} sessionKey={hubChatKey(root)} agentContext={agentContext} onClose={onClose} />;
}

/** The document tools' chat tab: a conversation about the focused document. */
export function DocumentChat({ mainRoot, target }: DocumentToolProps) {
  const host = useChatHost(mainRoot);
  if (!target) return null;
  const name = (target.relPath.split("/").pop() ?? target.relPath).replace(/\.md$/i, "");
  return <AiChatView {...host} sessionKey={mainRoot} docScoped activeRelPath={target.relPath} activeName={name} />;
}

// ---- the status bar's chip ----

function useChatChip(): { open: boolean } {
  const panel = useRightPanel();
  const mode = useChatMode();
  return { open: panel === CHAT_SIDE && mode === "workspace" };
}

function ChatChip({ data }: StatusChipProps<{ open: boolean }>) {
  const { t } = useI18n();
  return (
    <StatusChip
      className="orv-statusbar__chat"
      title={t(data.open ? "statusbar.aiChat.close" : "statusbar.aiChat.open")}
      label={t("statusbar.aiChat.label")}
      onClick={() => toggleChat("workspace")}
      active={data.open}
    >
      <span aria-hidden="true">✦</span> {t("statusbar.aiChat.label")}
    </StatusChip>
  );
}

export const chatItem: StatusItem<{ open: boolean }> = { id: "ai-chat", side: "end", order: 40, useData: useChatChip, Chip: ChatChip };

// ---- the rail's global chat ----

export function GlobalChatIcon() {
  return (
    <>
      <path d="M4 5h12v8H9l-4 3v-3H4z" />
      <circle cx="14.5" cy="4.5" r="2.5" />
    </>
  );
}

export function useGlobalChatActive(): boolean {
  // both hooks on every render: a hook skipped by `&&` would change the rail's hook count
  const panel = useRightPanel();
  const mode = useChatMode();
  return panel === CHAT_SIDE && mode === "global";
}

// ---- running sessions per workspace ----

const AGENTS_SUFFIX = hubChatKey("");

/** The normalised roots whose chat sessions run now (the global chat's by the workspace it routed to). */
export function runningChatRoots(): Set<string> {
  const roots = new Set<string>();
  for (const s of allSessions()) {
    if (!s.running) continue;
    const root = s.wsKey === GLOBAL_CHAT_KEY ? s.routedRoot : s.wsKey.endsWith(AGENTS_SUFFIX) ? s.wsKey.slice(0, -AGENTS_SUFFIX.length) : s.wsKey;
    if (root) roots.add(normalizeRoot(root));
  }
  return roots;
}
export { subscribeChat };
