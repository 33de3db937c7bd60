// The registry of model providers. A provider answers the calls of the profiles whose provider
// id it serves: chat turns, single texts, CLI agent runs (each optional). The model service
// routes every call through here; while none is registered, no model call is offered.
import { useSyncExternalStore } from "react";

import type { ChatRequest, ChatResult, CliRunOptions, CliRunResult, ModelCallSettings } from "./types";
import { entries } from "./registry";

export interface AiProvider {
  id: string;
  /** Which profile provider ids it answers (default: its own id only; null is a profile without one, which real providers never answer). */
  serves?: (providerId: string | null) => boolean;
  chat?: (settings: ModelCallSettings, request: ChatRequest) => Promise<ChatResult>;
  /** A single turn: a system text and a user text, answering the text. */
  complete?: (settings: ModelCallSettings, system: string, user: string, signal?: AbortSignal) => Promise<string>;
  runCli?: (options: CliRunOptions) => Promise<CliRunResult>;
  /** Whether CLI agents can run here (the desktop application); false when not given. */
  canRunCli?: () => boolean;
}

const providers = entries<AiProvider>();

/** Adds a provider; answers the function that takes it out again. */
export function registerProvider(provider: AiProvider): () => void {
  return providers.add(provider);
}

export const listProviders = (): readonly AiProvider[] => providers.list();
export const subscribeProviders = (listener: () => void): (() => void) => providers.subscribe(listener);

/** The provider answering a profile's provider id (the latest registered wins), or undefined. */
export function providerFor(providerId: string | null | undefined): AiProvider | undefined {
  const id = providerId || null;
  const list = providers.list();
  for (let i = list.length - 1; i >= 0; i--) {
    const p = list[i];
    if (p.serves ? p.serves(id) : id !== null && p.id === id) return p;
  }
  return undefined;
}

/** The registered providers, re-rendering the caller when one comes or goes. */
export function useProviders(): readonly AiProvider[] {
  return useSyncExternalStore(providers.subscribe, providers.list, providers.list);
}
