// Whether the contacts panel is open and which contact it shows.
import { useSyncExternalStore } from "react";

export interface ContactsPanelState {
  open: boolean;
  selected: string | null;
}

let state: ContactsPanelState = { open: false, selected: null };
const listeners = new Set<() => void>();

function set(next: ContactsPanelState): void {
  if (next.open === state.open && next.selected === state.selected) return;
  state = next;
  for (const l of [...listeners]) l();
}

export const contactsPanel = (): ContactsPanelState => state;

/** Opens the panel, with a contact selected when given (a contact link). */
export function openContacts(selected: string | null = null): void {
  set({ open: true, selected: selected ?? state.selected });
}

/** Closing clears the selection. */
export function closeContacts(): void {
  set({ open: false, selected: null });
}

export function selectContact(id: string | null): void {
  set({ ...state, selected: id });
}

export function subscribeContactsPanel(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

const CLOSED: ContactsPanelState = { open: false, selected: null };

export function useContactsPanel(): ContactsPanelState {
  return useSyncExternalStore(subscribeContactsPanel, contactsPanel, () => CLOSED);
}
