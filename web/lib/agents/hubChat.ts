// The chat column of the agent hub. The AI services provide the panel (the hub cannot reach the
// chat's views directly); the hub mounts it with its root and the section the user is on, and
// shows nothing in the column while none is provided.
import { useSyncExternalStore, type ComponentType } from "react";

/** The section of the hub the chat acts on, with the host's snapshot of its data. */
export interface HubChatContext {
  section: string;
  summary: string;
  label: string;
}

export interface HubChatProps {
  /** The workspace's main root. */
  root: string;
  agentContext: HubChatContext;
  onClose?: () => void;
}

/** The host key of the hub's conversations of `root`. */
export const hubChatKey = (root: string) => `${root}::agents`;

let panel: ComponentType<HubChatProps> | null = null;
const listeners = new Set<() => void>();

/** The AI services hand in the panel; answers the function that takes it back. */
export function provideHubChat(next: ComponentType<HubChatProps>): () => void {
  panel = next;
  listeners.forEach((l) => l());
  return () => {
    if (panel !== next) return;
    panel = null;
    listeners.forEach((l) => l());
  };
}

const subscribe = (listener: () => void) => {
  listeners.add(listener);
  return () => void listeners.delete(listener);
};
const current = () => panel;

/** The provided panel, or null. */
export const useHubChat = (): ComponentType<HubChatProps> | null => useSyncExternalStore(subscribe, current, current);
