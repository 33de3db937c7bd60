// The ontology run: each document and personal-data item of a workspace, unless unchanged since
// it was last analyzed, goes to the model for its objects, activities and relations, which are
// ingested with the item as their source. One run at a time; cancel acts between items.
import { extractOntology, type ExtractionRequest } from "./extraction";
import type { OntologyGraph } from "./client";
import { afterRun, fileContent, messageOf, noteContent, RunState, type RunDeps } from "./runSupport";
import { ontologyWorkList, type OntologyWorkItem, type RunInput } from "./workList";

export type OntologyPhase = "idle" | "running" | "done" | "error";

export interface OntologyRunState {
  phase: OntologyPhase;
  total: number;
  done: number;
  failed: number;
  currentDoc: string | null;
  objects: number;
  activities: number;
  relations: number;
  errorMsg: string | null;
  runRoot: string | null;
}

export const IDLE_ONTOLOGY_RUN: OntologyRunState = {
  phase: "idle",
  total: 0,
  done: 0,
  failed: 0,
  currentDoc: null,
  objects: 0,
  activities: 0,
  relations: 0,
  errorMsg: null,
  runRoot: null,
};

export const KNOWN_GRAPH_LIMIT = 1_000;
export const KNOWN_ENTITY_COUNT = 100;
/** Skipped items are shown in batches of this many. */
const SKIP_NOTIFY = 250;

/** The graph's best-connected entities as "name (type)", at most 100. */
export function knownEntities(graph: OntologyGraph): string[] {
  const degree = new Map<string, number>();
  for (const e of graph.edges) {
    degree.set(e.source, (degree.get(e.source) ?? 0) + 1);
    degree.set(e.target, (degree.get(e.target) ?? 0) + 1);
  }
  return graph.nodes
    .map((n, i) => ({ n, i, d: degree.get(n.id) ?? 0 }))
    .sort((a, b) => b.d - a.d || a.i - b.i)
    .slice(0, KNOWN_ENTITY_COUNT)
    .map(({ n }) => (n.type ? `${n.name} (${n.type})` : n.name));
}

async function contentOf(deps: RunDeps, root: string, item: OntologyWorkItem): Promise<string> {
  if ("text" in item) return item.text;
  if ("readRelPath" in item) return noteContent(deps, root, item.readRelPath);
  return fileContent(deps, root, item.readFileRelPath);
}

export interface OntologyRun {
  state: RunState<OntologyRunState>;
  running(): boolean;
  start(input: RunInput): Promise<void>;
  cancel(): void;
}

export function createOntologyRun(deps: RunDeps): OntologyRun {
  const state = new RunState<OntologyRunState>({ ...IDLE_ONTOLOGY_RUN });
  let busy = false;
  let cancelled = false;

  async function run(input: RunInput): Promise<void> {
    const services = deps.services();
    if (!services) return;
    const { root, settings } = input;
    const g = deps.graph;
    const items = ontologyWorkList(input);
    state.set({ ...IDLE_ONTOLOGY_RUN, phase: "running", total: items.length, runRoot: root });
    const finish = services.runLog?.(root, { kind: "ontology", trigger: "user", engine: "llm", title: "온톨로지 추출", detail: `문서 ${items.length}` });
    let reached = 0;
    let done = 0;
    let failed = 0;
    let firstFailure: string | null = null;
    try {
      await g.open(root);
      const markers = new Map<string, string>();
      try {
        for (const d of await g.listAnalyzedDocs(root, "ontology")) markers.set(d.relPath, d.token);
      } catch {
        // none known: every item is analyzed
      }
      let known: string[] = [];
      try {
        known = knownEntities(await g.ontologyGraph(root, KNOWN_GRAPH_LIMIT));
      } catch {
        // no known entities
      }
      for (let i = 0; i < items.length && !cancelled; i++) {
        const item = items[i];
        reached++;
        const ref = item.source.ref;
        if (item.token && markers.get(ref) === item.token) {
          done++;
          state.set({ done: i + 1 }, (i + 1) % SKIP_NOTIFY === 0);
          continue;
        }
        state.set({ currentDoc: item.label });
        if (markers.has(ref)) await g.removeOntologySource(root, item.source.kind, ref, false).catch(() => undefined);
        let ok = true;
        try {
          const text = await contentOf(deps, root, item);
          if (text.trim() !== "") {
            const request: ExtractionRequest = { doc: ref, title: item.label, text, root, ...(known.length > 0 ? { knownEntities: known } : {}) };
            const result = await extractOntology(services, settings, request);
            if (result.entities.length > 0) await g.ingestOntology(root, result, item.source, false);
          }
        } catch (error) {
          ok = false;
          failed++;
          firstFailure ??= `${item.label}: ${messageOf(error)}`;
        }
        if (ok) {
          done++;
          if (item.token) {
            await g.markAnalyzedDoc(root, "ontology", ref, item.token).catch(() => undefined);
            markers.set(ref, item.token);
          }
        }
        const stats = await g.ontologyStats(root).catch(() => null);
        state.set({ done: i + 1, failed, errorMsg: firstFailure, ...(stats ?? {}) });
      }
      state.notify();
      await afterRun(deps, root);
      const stats = await g.ontologyStats(root).catch(() => null);
      finish?.({
        status: reached > 0 ? "ok" : "skip",
        counts: { docs: items.length, done, failed, objects: stats?.objects ?? 0, activities: stats?.activities ?? 0, relations: stats?.relations ?? 0 },
        ...(firstFailure ? { detail: firstFailure } : {}),
        ...(reached > 0 ? { resultSurface: "ontology" } : {}),
      });
      state.set({ phase: cancelled ? "idle" : "done", currentDoc: null, ...(stats ?? {}) });
    } catch (error) {
      const message = messageOf(error);
      finish?.({ status: "error", detail: message, error: message.slice(0, 200) });
      state.set({ phase: "error", errorMsg: message, currentDoc: null });
    }
  }

  return {
    state,
    running: () => busy,
    async start(input) {
      if (busy) return;
      busy = true;
      cancelled = false;
      try {
        await run(input);
      } finally {
        busy = false;
      }
    },
    cancel() {
      if (busy) cancelled = true;
    },
  };
}
