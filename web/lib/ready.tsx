"use client";

import { useEffect } from "react";

type ReadyHandler = { postMessage(message: unknown): void };

declare global {
  interface Window {
    webkit?: { messageHandlers?: Record<string, ReadyHandler | undefined> };
  }
}

// Tells the desktop shell, once, that the page has mounted.
export function signalReady(target: Window = window): boolean {
  const handler = target.webkit?.messageHandlers?.orvaneReady;
  document.documentElement.dataset.orvaneReady = "true";
  if (!handler) return false;
  handler.postMessage({ at: performance.now() });
  return true;
}

export function ReadySignal() {
  useEffect(() => {
    signalReady();
  }, []);
  return null;
}
