// An in-memory stand-in for the graph commands the extraction runs use: entities and relations
// with their sources, analyzed-document markers of each kind, the schema and the stored
// inferences, kept as the back end keeps them; and the graph and notes that object actions use.
import type { NoteDocument } from "@/lib/workspace";

import type { ChatRequest, CliRunOptions, ModelCallSettings, ModelServices } from "@/lib/ai";
import type { ObjectType } from "./objectTypes";
import type { NotesService } from "./actionEffects";
import type { GraphClient } from "./client";
import { bindExtractedInstances } from "./binding";
import { editLogEntries } from "./editLog";
import type { ObjectActionDeps, ObjectEdit } from "./objectActionRun";
import { type RunDeps, type RunGraphClient } from "./runSupport";

interface StoredEntity {
  id: string;
  kind: "object" | "activity";
  name: string;
  type: string;
  objectType: string;
  sources: Set<string>;
}

export function fakeGraph() {
  const entities = new Map<string, StoredEntity>();
  const relations = new Map<string, { source: string; target: string; predicate: string; sources: Set<string> }>();
  const markers = new Map<string, Map<string, string>>();
  let objectTypes: ObjectType[] = [];
  let inferences: { inferredTypes: object[]; inferredRelations: object[]; violations: object[] } = { inferredTypes: [], inferredRelations: [], violations: [] };
  const kindMarkers = (kind: string) => markers.get(kind) ?? markers.set(kind, new Map()).get(kind)!;
  const sourceKey = (s: { kind: string; ref: string }) => `${s.kind}:${s.ref}`;
  const client: RunGraphClient = {
    open: async () => ({ connected: true, path: "/fake", nodeCount: entities.size, error: null, recovered: null }),
    listAnalyzedDocs: async (_root, kind) => [...kindMarkers(kind)].map(([relPath, token]) => ({ relPath, token, at: "" })),
    markAnalyzedDoc: async (_root, kind, relPath, token) => void kindMarkers(kind).set(relPath, token),
    clearAnalyzedDocs: async (_root, kind) => void markers.delete(kind),
    ontologyGraph: async () => ({
      nodes: [...entities.values()].map((e) => ({ id: e.id, kind: e.kind, name: e.name, type: e.type, objectType: e.objectType, inferredTypes: [], sources: [] })),
      edges: [...relations.values()].map((r) => ({ source: r.source, target: r.target, predicate: r.predicate, inferred: false, sources: [] })),
    }),
    ontologyStats: async () => ({
      objects: [...entities.values()].filter((e) => e.kind === "object").length,
      activities: [...entities.values()].filter((e) => e.kind === "activity").length,
      relations: relations.size,
    }),
    removeOntologySource: async (_root, kind, ref) => {
      const key = sourceKey({ kind, ref });
      for (const [id, e] of entities) if (e.sources.delete(key) && e.sources.size === 0) entities.delete(id);
      for (const [id, r] of relations) if (r.sources.delete(key) && r.sources.size === 0) relations.delete(id);
      for (const m of markers.values()) m.delete(ref);
    },
    ingestOntology: async (_root, extraction, source) => {
      const key = sourceKey(source as { kind: string; ref: string });
      for (const e of extraction.entities as StoredEntity[]) {
        const known = entities.get(e.id);
        if (known) known.sources.add(key);
        else entities.set(e.id, { id: e.id, kind: e.kind, name: e.name, type: e.type, objectType: "", sources: new Set([key]) });
      }
      for (const r of extraction.relations as { source: string; target: string; predicate: string }[]) {
        const id = `${r.source}|${r.predicate}|${r.target}`;
        const known = relations.get(id);
        if (known) known.sources.add(key);
        else relations.set(id, { ...r, sources: new Set([key]) });
      }
      return { entities: extraction.entities.length, relations: extraction.relations.length };
    },
    ontologySchema: async () => ({ objectTypes: [...objectTypes] }),
    ingestSchema: async (_root, types, reset) => {
      if (reset) objectTypes = [];
      for (const t of types) objectTypes = [...objectTypes.filter((k) => k.apiName !== t.apiName), t];
      return { objectTypes: objectTypes.length };
    },
    bindInstances: async (_root, bindings) => {
      let bound = 0;
      for (const b of bindings as { id: string; objectType: string }[]) {
        const e = entities.get(b.id);
        if (e && e.objectType === "") {
          e.objectType = b.objectType;
          bound++;
        }
      }
      return { bound };
    },
    replaceOntologyInferences: async (_root, result) => {
      inferences = result;
      return { types: result.inferredTypes.length, relations: result.inferredRelations.length, violations: result.violations.length };
    },
  };
  return {
    client,
    entities,
    relations,
    markers: (kind: string) => Object.fromEntries(kindMarkers(kind)),
    types: () => objectTypes,
    setTypes: (types: ObjectType[]) => void (objectTypes = types),
    inferences: () => inferences,
  };
}

export type FakeGraph = ReturnType<typeof fakeGraph>;

/** Model services whose chat answers `answer(prompt)` (system and user text); CLI runs answer the same as assistant text. */
export function fakeModel(answer: (prompt: string, request?: ChatRequest) => string) {
  const chats: string[] = [];
  const cliRuns: CliRunOptions[] = [];
  const runs: { start: object; finish?: object }[] = [];
  let cli: (options: CliRunOptions) => Promise<{ errored: boolean; errorText?: string }> = async (options) => {
    options.onEvent({ type: "assistant", text: answer(options.prompt) });
    return { errored: false };
  };
  const services: ModelServices = {
    chatComplete: async (_settings: ModelCallSettings, request) => {
      const prompt = request.messages.map((m) => m.content).join("\n\n");
      chats.push(prompt);
      return { text: answer(prompt, request) };
    },
    runCliAgent: async (options) => {
      cliRuns.push(options);
      return cli(options);
    },
    isDesktop: () => true,
    runLog: (_root, start) => {
      const entry: { start: object; finish?: object } = { start };
      runs.push(entry);
      return (finish) => void (entry.finish = finish);
    },
  };
  return { services, chats, cliRuns, runs, setCli: (fn: typeof cli) => void (cli = fn) };
}

/** Run dependencies over a fake graph, notes and files kept in maps. */
export function fakeDeps(graph: FakeGraph, services: ModelServices | null, notes: Map<string, string>, secret: Set<string> = new Set()): RunDeps & { refreshed: string[] } {
  const refreshed: string[] = [];
  return {
    refreshed,
    graph: graph.client,
    readNote: async (_root, relPath) => {
      const body = notes.get(relPath);
      return body === undefined ? null : { meta: secret.has(relPath) ? { extra: { secret: "v1" } } : {}, markdownBody: body };
    },
    readFile: async (_root, relPath) => ({ base64: btoa(unescape(encodeURIComponent(notes.get(relPath) ?? ""))), name: relPath }),
    services: () => services,
    bind: (root) => bindExtractedInstances(graph.client, root),
    refresh: async (root) => void refreshed.push(root),
    changed: () => undefined,
  };
}

export interface StoredInstance {
  id: string;
  objectType: string;
  title?: string;
  primaryKey?: string;
  props?: Record<string, unknown>;
  version?: number;
}

/** A graph that keeps instances and relations, answers the relation counts from them, and records batches and log entries. */
export function fakeActionGraph(types: ObjectType[], objects: StoredInstance[] = [], relations: Array<[string, string, string]> = []) {
  const byId = new Map(objects.map((o) => [o.id, o]));
  const batches: ObjectEdit[][] = [];
  const logged: Array<{ action: string; objectType: string; op: string; targetId: string }> = [];
  const counts: unknown[][] = [];
  const read = (id: string) => {
    const o = byId.get(id);
    return o ? { title: "", primaryKey: "", summary: "", props: {}, version: 1, ...o } : null;
  };
  // the object tools open the database and read single instances too
  const graph: ObjectActionDeps["graph"] & Pick<GraphClient, "open" | "getObject"> = {
    open: async () => ({ connected: true, path: "/fake", nodeCount: byId.size, error: null, recovered: null }),
    ontologySchema: async () => ({ objectTypes: types }),
    getObject: async (_root, id) => read(id),
    getObjects: async (_root, ids) => ids.map(read),
    // as the back end does: the checks first, the first that finds a relation refusing the batch; then the log
    applyObjectEdits: async (_root, edits, also = {}) => {
      const refused = (also.checks ?? []).findIndex(({ id, predicate, otherId, incoming }) => {
        counts.push([id, predicate, otherId, incoming]);
        return relations.some(([s, p, t]) => p === predicate && (incoming ? t === id && s !== otherId : s === id && t !== otherId));
      });
      if (refused >= 0) {
        return { created: 0, modified: 0, deleted: 0, relationsCreated: 0, relationsDeleted: 0, affected: [], refusedCheck: refused };
      }
      batches.push(edits as ObjectEdit[]);
      const affected = (edits as ObjectEdit[]).filter((e) => e.op.endsWith("Object")).map((e) => ({ id: e.id!, op: e.op }));
      const n = (op: string) => (edits as ObjectEdit[]).filter((e) => e.op === op).length;
      const { log } = also;
      if (log) logged.push(...editLogEntries(affected, log, log.invocation, new Date(log.at)));
      return {
        created: n("createObject"),
        modified: n("modifyObject"),
        deleted: n("deleteObject"),
        relationsCreated: n("createRelation"),
        relationsDeleted: n("deleteRelation"),
        affected,
        ...(log ? { logged: affected.length } : {}),
      };
    },
  };
  return { graph, batches, logged, counts };
}

/** Notes kept in a map, created as the workspace client creates them (" 2", " 3" for taken names). */
export function fakeNotes(notes = new Map<string, string>()): NotesService {
  const doc = (relPath: string): NoteDocument => ({
    relPath,
    name: relPath,
    meta: { id: "n1", title: relPath, created: "2026-01-01T00:00:00.000Z", updated: "2026-01-01T00:00:00.000Z" },
    markdownBody: notes.get(relPath) ?? "",
    blocks: null,
  });
  return {
    createNote: async (title, parent) => {
      let relPath = "";
      for (let n = 1; relPath === "" || notes.has(relPath); n++) relPath = `${parent ? `${parent}/` : ""}${title}${n > 1 ? ` ${n}` : ""}.md`;
      notes.set(relPath, "");
      return { relPath, name: title, modifiedMs: 0, downloaded: true };
    },
    readNote: async (relPath) => {
      if (!notes.has(relPath)) throw new Error(`not found: ${relPath}`);
      return doc(relPath);
    },
    saveNote: async (note) => void notes.set(note.relPath, note.markdownBody),
  };
}
