// The window's two extraction runs. They run on the AI face's model services; while no provider
// is registered there the window offers no analysis. A page driven by WebDriver may register a
// fake provider through the "orvane:test-ontology-model" event (its detail answers each prompt's text).
import { useSyncExternalStore } from "react";

import { modelServices, registerProvider, type AiProvider } from "@/lib/ai";

import { ontologyExclusions, readAiSettings, readSettingsSlice, ontologySettings } from "@/lib/settings";
import { getWorkspaceApi, type FileEntry, type LinkIndex } from "@/lib/workspace";

import { graphClient } from "./client";
import { createOntologyRun, type OntologyRun, type OntologyRunState } from "./ontologyRun";
import { refreshOntologyReasoningQuietly } from "./refresh";
import { bindExtractedInstances } from "./binding";
import { type RunDeps } from "./runSupport";
import { createSchemaRun, type SchemaRun, type SchemaRunState } from "./schemaRun";
import { clearOntologySnapshot } from "./snapshot";
import { collectRunInput, type RunInput } from "./workList";

/** What is told when a run changed the ontology (the window marks its graph queries stale). */
let onChanged: (root: string) => void = () => undefined;

export function setOntologyChangedListener(fn: (root: string) => void): void {
  onChanged = fn;
}

const windowDeps: RunDeps = {
  graph: graphClient,
  readNote: async (root, relPath) => {
    try {
      return await getWorkspaceApi(root).readNote(relPath);
    } catch {
      return null;
    }
  },
  readFile: async (root, relPath) => {
    const data = await getWorkspaceApi(root).readFileData(relPath);
    return { base64: data.base64, name: data.name };
  },
  services: modelServices,
  bind: (root) => bindExtractedInstances(graphClient, root),
  refresh: (root) => refreshOntologyReasoningQuietly(root),
  changed: (root) => {
    clearOntologySnapshot();
    onChanged(root);
  },
};

let runs: { ontology: OntologyRun; schema: SchemaRun } | null = null;
const windowRuns = () => (runs ??= { ontology: createOntologyRun(windowDeps), schema: createSchemaRun(windowDeps) });

/** The window's ontology run (one at a time). */
export const ontologyRun = (): OntologyRun => windowRuns().ontology;
/** The window's schema run (one at a time). */
export const schemaRun = (): SchemaRun => windowRuns().schema;

export function useOntologyRunState(): OntologyRunState {
  const { state } = ontologyRun();
  return useSyncExternalStore(state.subscribe, state.get, state.get);
}

export function useSchemaRunState(): SchemaRunState {
  const { state } = schemaRun();
  return useSyncExternalStore(state.subscribe, state.get, state.get);
}

/** The run input of a workspace from its index and file list, with its settings. */
export function windowRunInput(root: string, index: LinkIndex | null | undefined, files: readonly FileEntry[] | null | undefined): RunInput {
  const excluded = readSettingsSlice(root, ontologyExclusions);
  return collectRunInput({
    root,
    index,
    files,
    excludeFolders: excluded.ontologyExcludeFolders,
    excludeCode: excluded.ontologyExcludeCode,
    settings: ontologySettings(readAiSettings(root)),
    // personal data joins once its lists reach this window
    reminders: [],
    events: [],
    contacts: [],
  });
}

const TEST_EVENT = "orvane:test-ontology-model";

/** A provider of every profile answering every prompt through `answer` (chat, text and CLI alike). */
export function providerAnswering(answer: (prompt: string) => string | Promise<string>): AiProvider {
  return {
    id: "test",
    serves: () => true,
    chat: async (_settings, request) => ({ text: await answer(request.messages.map((m) => m.content).join("\n\n")) }),
    complete: async (_settings, system, user) => answer(`${system}\n\n${user}`),
    runCli: async (options) => {
      options.onEvent({ type: "assistant", text: await answer(options.prompt) });
      return { errored: false };
    },
    canRunCli: () => true,
  };
}

/** Listens for a fake model in a page under WebDriver only; answers the function that stops. */
export function listenForTestModel(): () => void {
  if (typeof window === "undefined") return () => undefined;
  const listener = (event: Event) => {
    if (typeof navigator === "undefined" || navigator.webdriver !== true) return;
    const answer = (event as CustomEvent).detail;
    if (typeof answer === "function") registerProvider(providerAnswering(answer as (p: string) => string));
  };
  window.addEventListener(TEST_EVENT, listener);
  return () => window.removeEventListener(TEST_EVENT, listener);
}
