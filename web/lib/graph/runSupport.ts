// What both extraction runs share: the services they call (given, so that tests can fake them),
// reading a document's content without ever handing a secret note on, the automatic binding of
// extracted objects to their types, the steps after a run, and a small observable state.
import { extractText } from "@/lib/extract";
import { isSecretMeta, parseEnvelope } from "@/lib/secret";
import type { NoteMeta } from "@/lib/workspace";

import type { GraphClient } from "./client";
import type { ModelServices } from "@/lib/ai";

export type RunGraphClient = Pick<
  GraphClient,
  | "open"
  | "listAnalyzedDocs"
  | "markAnalyzedDoc"
  | "clearAnalyzedDocs"
  | "ontologyGraph"
  | "ontologyStats"
  | "removeOntologySource"
  | "ingestOntology"
  | "ontologySchema"
  | "ingestSchema"
  | "bindInstances"
  | "replaceOntologyInferences"
>;

export interface RunDeps {
  graph: RunGraphClient;
  /** The note's meta and Markdown body; null when it is absent. */
  readNote(root: string, relPath: string): Promise<{ meta: Pick<NoteMeta, "extra">; markdownBody: string } | null>;
  /** The file's bytes, standard Base64, and its name. */
  readFile(root: string, relPath: string): Promise<{ base64: string; name: string }>;
  /** The model services, when the window has any. */
  services(): ModelServices | null;
  /** The automatic binding of extracted objects to their types; never fails. */
  bind(root: string): Promise<unknown>;
  /** The quiet reasoning refresh. */
  refresh(root: string): Promise<unknown>;
  /** After a run: every cached graph query stale, every root's ontology snapshot dropped. */
  changed(root: string): void;
}

/**
 * A note's content for a model: its Markdown body, or "" for a secret note (marked secret, or
 * holding an encrypted envelope): a secret note is never sent.
 */
export async function noteContent(deps: RunDeps, root: string, relPath: string): Promise<string> {
  const note = await deps.readNote(root, relPath);
  if (!note) return "";
  if (isSecretMeta(note.meta) || parseEnvelope(note.markdownBody) !== null) return "";
  return note.markdownBody;
}

export async function fileContent(deps: RunDeps, root: string, relPath: string): Promise<string> {
  const file = await deps.readFile(root, relPath);
  return extractText(file.base64, file.name);
}

/** Binding, the quiet refresh, then stale caches: what follows every run, however it ended. */
export async function afterRun(deps: RunDeps, root: string): Promise<void> {
  await deps.bind(root).catch(() => undefined);
  await deps.refresh(root).catch(() => undefined);
  deps.changed(root);
}

export const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

/** A state with listeners, for the window's React hooks. */
export class RunState<S> {
  private listeners = new Set<() => void>();
  constructor(private value: S) {}
  get = (): S => this.value;
  set(patch: Partial<S>, notify = true): void {
    this.value = { ...this.value, ...patch };
    if (notify) this.notify();
  }
  notify(): void {
    for (const l of [...this.listeners]) l();
  }
  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  };
}
