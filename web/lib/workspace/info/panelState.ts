// Whether the workspace information panel is open. The sidebar's information action opens it;
// the panel closes it. One panel for the window, whichever view asks for it.
import { useSyncExternalStore } from "react";

let open = false;
const listeners = new Set<() => void>();

function set(next: boolean): void {
  if (open === next) return;
  open = next;
  for (const l of [...listeners]) l();
}

function subscribe(cb: () => void): () => void {
  listeners.add(cb);
  return () => listeners.delete(cb);
}

export function openWorkspaceInfo(): void {
  set(true);
}

export function closeWorkspaceInfo(): void {
  set(false);
}

export function useWorkspaceInfoOpen(): boolean {
  return useSyncExternalStore(
    subscribe,
    () => open,
    () => false,
  );
}
