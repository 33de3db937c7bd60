// Which chat the window's right side shows ("chat" side): the workspace chat or the global chat,
// and the seeds other views hand it (a git window's "AI help", …), each sent once.
import { useSyncExternalStore } from "react";

import { rightPanel, setRightPanel } from "@/lib/workspace";

export const CHAT_SIDE = "chat";
export type ChatMode = "workspace" | "global";

let mode: ChatMode = "workspace";
let seed: { text: string; n: number } | null = null;
let seeds = 0;
const listeners = new Set<() => void>();
const changed = () => [...listeners].forEach((l) => l());

export function subscribeChatPanel(listener: () => void): () => void {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

export const chatMode = () => mode;
export const chatSeed = () => seed;
export const useChatMode = () => useSyncExternalStore(subscribeChatPanel, chatMode, chatMode);
export const useChatSeed = () => useSyncExternalStore(subscribeChatPanel, chatSeed, chatSeed);

/** Shows the chat of `next` (opening the right side's chat). */
export function openChat(next: ChatMode): void {
  if (mode !== next) {
    mode = next;
    changed();
  }
  setRightPanel(CHAT_SIDE);
}

/** Opens the chat of `next`, or closes it when that one shows. */
export function toggleChat(next: ChatMode): void {
  if (rightPanel() === CHAT_SIDE && mode === next) setRightPanel(null);
  else openChat(next);
}

/** Opens the workspace chat and sends `text` in it. */
export function askChat(text: string): void {
  seed = { text, n: ++seeds };
  openChat("workspace");
  changed();
}

export function seedConsumed(): void {
  if (seed === null) return;
  seed = null;
  changed();
}
