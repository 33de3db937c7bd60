// Which mail the window shows: whether the mail panel is open, the chosen account and the
// selected message. They live as long as the window; the account survives closing the panel.
import { useSyncExternalStore } from "react";

export interface MailPanelState {
  open: boolean;
  accountId: string | null;
  messageId: string | null;
}

let state: MailPanelState = { open: false, accountId: null, messageId: null };
const listeners = new Set<() => void>();
const openListeners = new Set<() => void>();

function set(next: Partial<MailPanelState>): void {
  const merged = { ...state, ...next };
  if (merged.open === state.open && merged.accountId === state.accountId && merged.messageId === state.messageId) return;
  const opened = merged.open && !state.open;
  state = merged;
  if (opened) for (const l of [...openListeners]) l();
  for (const l of [...listeners]) l();
}

export const mailPanelState = (): MailPanelState => state;

/** Called each time the panel opens (the contribution closes the other panels there). */
export function onMailPanelOpen(listener: () => void): () => void {
  openListeners.add(listener);
  return () => void openListeners.delete(listener);
}

export const openMailPanel = () => set({ open: true });
/** Closing clears the selected message. */
export const closeMailPanel = () => set({ open: false, messageId: null });
export const toggleMailPanel = () => (state.open ? closeMailPanel() : openMailPanel());
/** Choosing an account clears the selected message. */
export const chooseMailAccount = (accountId: string | null) => set({ accountId, messageId: accountId === state.accountId ? state.messageId : null });
export const selectMailMessage = (messageId: string | null) => set({ messageId });

const subscribe = (l: () => void) => {
  listeners.add(l);
  return () => void listeners.delete(l);
};
export const useMailPanel = (): MailPanelState => useSyncExternalStore(subscribe, mailPanelState, mailPanelState);
export const useMailPanelOpen = (): boolean => useMailPanel().open;

/** Tests: back to a closed panel with nothing chosen. */
export function resetMailPanel(): void {
  state = { open: false, accountId: null, messageId: null };
  for (const l of [...listeners]) l();
}
