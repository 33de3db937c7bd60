// What the window gives its chat: the workspace's AI profile (keys loaded first), its folders,
// the open document, its to-do list and groups, the tools' effects on the window's stores, and
// the host's capabilities (Secret Note conversion through the secret notes' dialog, favourites,
// sidebar pins, opening documents, links).
import { useQueryClient } from "@tanstack/react-query";
import { useEffect, useMemo, useSyncExternalStore } from "react";

import type { AiChatViewProps } from "./AiChatView";
import { openOutsideLink } from "@/lib/client";
import { openSecretSetup } from "@/lib/secret";
import { workspaceDisplayName } from "@/lib/reminders";
import {
  callSettings,
  effectiveModel,
  openSettings,
  prepareCredentials,
  providerInfo,
  selectedProfile,
  selectProfile,
  todoSettings,
  useAiSettings,
  useSettingsSlice,
} from "@/lib/settings";
import {
  fanOutChanges,
  flushOpenNoteEditors,
  focusedRefOf,
  openDocument,
  readWorkspaceInfo,
  subscribeWorkspaceStore,
  toggleFavorite,
  toggleTreePin,
  isFavorite,
  readTreePins,
  useTabsState,
  workspaceSnapshot,
} from "@/lib/workspace";

type HostProps = Omit<AiChatViewProps, "sessionKey">;

const nameOf = (relPath: string) => (relPath.split("/").pop() ?? relPath).replace(/\.md$/i, "");

/** The chat host properties of the workspace at `root` (the main root). */
export function useChatHost(root: string): HostProps {
  const [ai, updateAi] = useAiSettings(root);
  const [todo] = useSettingsSlice(root, todoSettings, { displayName: workspaceDisplayName(root) });
  const snapshot = useSyncExternalStore(subscribeWorkspaceStore, workspaceSnapshot, workspaceSnapshot);
  const tabs = useTabsState();
  const queryClient = useQueryClient();
  useEffect(() => void prepareCredentials(root).catch(() => undefined), [root]);

  const profile = selectedProfile(ai);
  const settings = callSettings(ai);
  const active = focusedRefOf(tabs) ?? tabs.docs.active;
  const folders = useMemo(
    () => (snapshot.folders.length ? snapshot.folders.map((f) => ({ root: f.root, name: f.name })) : [{ root, name: workspaceDisplayName(root) }]),
    [snapshot.folders, root],
  );
  const info = readWorkspaceInfo(root);
  return {
    root,
    workspaceId: info.workspaceId ?? info.folderId,
    workspaceFolders: folders,
    settings,
    toolCalling: providerInfo(settings.provider).tools,
    providerLabel: providerInfo(settings.provider).label,
    model: effectiveModel(profile),
    hasKey: settings.apiKey.trim() !== "",
    profiles: ai.profiles.map((p) => ({ id: p.id, name: p.name, model: effectiveModel(p), providerLabel: providerInfo(p.provider).label })),
    selectedId: ai.selectedId,
    onSelectProfile: (id) => updateAi((s) => selectProfile(s, id)),
    activeRelPath: active?.relPath,
    activeName: active ? nameOf(active.relPath) : undefined,
    todoListName: todo.todoListName,
    todoGroups: todo.todoGroups,
    onBeforeRun: () => flushOpenNoteEditors(root),
    onPathsMoved: (moves) => void fanOutChanges(root, moves.map((m) => ({ type: "rename" as const, root, from: m.from, to: m.to }))),
    onFolderMoved: (m) => void fanOutChanges(root, [{ type: "renameFolder", root, from: m.from, to: m.to }]),
    onPathRemoved: (relPath) => void fanOutChanges(root, [{ type: "delete", root, relPath }]),
    onFolderRemoved: (folder) => void fanOutChanges(root, [{ type: "deleteFolder", root, folder }]),
    onRequestSecretConversion: (r, relPath) => openSecretSetup({ root: r, relPath, name: nameOf(relPath) }),
    onSetFavorite: (r, relPath, name, favorite) => {
      if (isFavorite(root, { root: r, relPath }) !== favorite) toggleFavorite(root, { root: r, relPath }, name);
    },
    onSetSidebarPin: (r, relPath, pinned) => {
      const has = readTreePins(root).some((p) => p.root === r && p.relPath === relPath);
      if (has !== pinned) toggleTreePin(root, { root: r, relPath });
    },
    onOpenDocument: (r, relPath) => openDocument({ root: r, relPath }),
    onOpenPath: (r, relPath) => openDocument({ root: r, relPath }),
    onOpenUrl: (url) => void openOutsideLink(url),
    onOpenSettings: () => openSettings("ai"),
    queryClient,
  };
}
