// Requests the frame sends to the sidebar's folder sections: reveal a document or folder, open a
// document's menu at a point. Each carries a nonce and is handled once per nonce.
import { useSyncExternalStore } from "react";

export interface RevealRequest {
  root: string;
  relPath: string;
  kind?: "folder";
  nonce: number;
}

export interface MenuRequest {
  root: string;
  relPath: string;
  x: number;
  y: number;
  nonce: number;
}

let nonce = 0;
let reveal: RevealRequest | null = null;
let menu: MenuRequest | null = null;
const listeners = new Set<() => void>();

function changed(): void {
  for (const l of [...listeners]) l();
}

function subscribe(cb: () => void): () => void {
  listeners.add(cb);
  return () => listeners.delete(cb);
}

export function requestReveal(root: string, relPath: string, kind?: "folder"): void {
  reveal = { root, relPath, ...(kind ? { kind } : {}), nonce: ++nonce };
  changed();
}

export function requestDocumentMenu(root: string, relPath: string, x: number, y: number): void {
  menu = { root, relPath, x, y, nonce: ++nonce };
  changed();
}

export function useRevealRequest(): RevealRequest | null {
  return useSyncExternalStore(
    subscribe,
    () => reveal,
    () => null,
  );
}

export function useMenuRequest(): MenuRequest | null {
  return useSyncExternalStore(
    subscribe,
    () => menu,
    () => null,
  );
}
