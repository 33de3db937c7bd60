// The one model service. Every model call of the front end (a chat turn, a single text, a CLI
// agent run) goes through `callModel`, which checks the profile and hands the call to the
// provider registered for it; a CLI agent's run that no provider takes is run here, by the
// desktop's agent runner. `modelServices()` is what features take: null while no provider is
// registered, so that they offer no AI action until one is.
import { useSyncExternalStore } from "react";

import { isBuilt, isDesktop } from "@/lib/client";
import { currentLang, translate } from "@/lib/i18n";

import { runCliAgent as runOnDesktop } from "./cli";
import { isCliProvider } from "./profiles";
import { listProviders, providerFor, subscribeProviders, type AiProvider } from "./providers";
import { aiRunLog, type RunLog } from "./runLog";
import type { ChatRequest, ChatResult, CliRunOptions, CliRunResult, ModelCallSettings } from "./types";

export type ModelCall =
  | { kind: "chat"; settings: ModelCallSettings; request: ChatRequest }
  | { kind: "text"; settings: ModelCallSettings; system: string; user: string; signal?: AbortSignal }
  | { kind: "cli"; options: CliRunOptions };

type Answer<C extends ModelCall> = C extends { kind: "chat" } ? ChatResult : C extends { kind: "text" } ? string : CliRunResult;

// the dictionary keys of the refusals (the texts are read in the interface's language when raised)
export const NO_PROVIDER = "ai.call.noProvider";
export const CLI_NOT_CHAT = "ai.call.cliNotChat";
export const CLI_NOT_TEXT = "ai.call.cliNotText";

/** An error with the text of a dictionary key in the interface's language. */
export const callError = (key: string): Error => new Error(translate(currentLang(), key));

const unserved = (id: string, what: string) => new Error(`no registered provider answers ${what} for ${id}`);

function providerOf(id: string | null | undefined): AiProvider {
  const provider = providerFor(id);
  if (provider) return provider;
  throw id ? unserved(id, "calls") : callError(NO_PROVIDER);
}

/** The one call: routes a chat turn, a single text or a CLI run to its provider. */
export async function callModel<C extends ModelCall>(call: C): Promise<Answer<C>> {
  if (call.kind === "cli") {
    const id = call.options.provider;
    const provider = providerFor(id);
    if (provider?.runCli) return (await provider.runCli(call.options)) as Answer<C>;
    if (isCliProvider(id)) return (await runOnDesktop(call.options)) as Answer<C>;
    throw provider ? unserved(id, "CLI runs") : id ? unserved(id, "calls") : callError(NO_PROVIDER);
  }
  const id = call.settings.provider;
  if (isCliProvider(id)) throw callError(call.kind === "chat" ? CLI_NOT_CHAT : CLI_NOT_TEXT);
  const provider = providerOf(id);
  if (call.kind === "chat") {
    if (!provider.chat) throw unserved(id ?? "no provider", "chat turns");
    return (await provider.chat(call.settings, call.request)) as Answer<C>;
  }
  if (provider.complete) return (await provider.complete(call.settings, call.system, call.user, call.signal)) as Answer<C>;
  if (!provider.chat) throw unserved(id ?? "no provider", "texts");
  // a provider with chat only answers a single turn as a chat of one message
  const answer = await provider.chat(call.settings, { system: call.system, messages: [{ role: "user", content: call.user }] });
  return answer.text as Answer<C>;
}

/** The multi-turn call (with tools when given). */
export const chatComplete = (settings: ModelCallSettings, request: ChatRequest): Promise<ChatResult> =>
  callModel({ kind: "chat", settings, request });

/** The single-turn call: a system text and a user text, answering the text. */
export const completeText = (settings: ModelCallSettings, system: string, user: string, signal?: AbortSignal): Promise<string> =>
  callModel({ kind: "text", settings, system, user, signal });

/** Runs a CLI agent once. */
export const runCliAgent = (options: CliRunOptions): Promise<CliRunResult> => callModel({ kind: "cli", options });

/** What a feature's model runs are given: the calls, whether CLI agents run here, and the run log. */
export interface ModelServices {
  chatComplete: (settings: ModelCallSettings, request: ChatRequest) => Promise<ChatResult>;
  runCliAgent: (options: CliRunOptions) => Promise<CliRunResult>;
  /** Whether CLI agents can run here (the desktop application). */
  isDesktop: () => boolean;
  runLog?: RunLog;
}

const services: ModelServices = {
  chatComplete,
  runCliAgent,
  isDesktop: () => (isDesktop() && isBuilt("agent_run")) || listProviders().some((p) => p.runCli != null && p.canRunCli?.() === true),
  get runLog() {
    return aiRunLog();
  },
};

/** The model services, or null while no provider is registered. */
export function modelServices(): ModelServices | null {
  return listProviders().length > 0 ? services : null;
}

/** The model services, re-rendering the caller when providers come or go. */
export function useModelServices(): ModelServices | null {
  return useSyncExternalStore(subscribeProviders, modelServices, modelServices);
}
