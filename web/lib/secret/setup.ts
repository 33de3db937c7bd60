// The request to convert a note: the tree's menu (and the agents' inbox) open the set-up dialog
// for one note; the dialog's host shows it while a request is open.
import { useSyncExternalStore } from "react";

export interface SetupRequest {
  root: string;
  relPath: string;
  /** The note's name, shown below the title. */
  name: string;
  /** Runs after a successful conversion (the inbox opens the note). */
  onConverted?: () => void;
}

let request: SetupRequest | null = null;
const listeners = new Set<() => void>();

function set(next: SetupRequest | null): void {
  request = next;
  [...listeners].forEach((l) => l());
}

export function openSecretSetup(req: SetupRequest): void {
  set(req);
}

export function closeSecretSetup(): void {
  if (request) set(null);
}

export function currentSecretSetup(): SetupRequest | null {
  return request;
}

export function useSecretSetup(): SetupRequest | null {
  return useSyncExternalStore(
    (l) => {
      listeners.add(l);
      return () => void listeners.delete(l);
    },
    () => request,
    () => request,
  );
}

export const MIN_PASSWORD_LENGTH = 4;

/** The set-up dialog's check of the two entries: the error's dictionary key, or null when they are fine. */
export function setupPasswordError(password: string, confirm: string): "secret.setup.errorTooShort" | "secret.setup.errorMismatch" | null {
  if ([...password].length < MIN_PASSWORD_LENGTH) return "secret.setup.errorTooShort";
  if (password !== confirm) return "secret.setup.errorMismatch";
  return null;
}
