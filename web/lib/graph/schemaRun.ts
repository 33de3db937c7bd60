// The schema run: the object types the model generalises from each pending document, merged into
// the known schema and written as they come. Pause and stop act between items; every finished
// item keeps its marker, so a run started again goes on with what is still pending.
import { providerInfo } from "@/lib/settings";

import { extractSchema } from "./extraction";
import { countSchema, mergeObjectTypesInto, type ObjectType } from "./objectTypes";
import { afterRun, fileContent, messageOf, noteContent, RunState, type RunDeps } from "./runSupport";
import { schemaWorkList, type RunInput, type SchemaWorkItem } from "./workList";

export type SchemaPhase = "idle" | "running" | "paused" | "done" | "error";

export interface SchemaRunState {
  phase: SchemaPhase;
  total: number;
  done: number;
  failed: number;
  currentDoc: string | null;
  objectTypes: number;
  properties: number;
  links: number;
  actions: number;
  errorMsg: string | null;
  provider: string | null;
  model: string | null;
  log: string[];
  runRoot: string | null;
}

export const IDLE_SCHEMA_RUN: SchemaRunState = {
  phase: "idle",
  total: 0,
  done: 0,
  failed: 0,
  currentDoc: null,
  objectTypes: 0,
  properties: 0,
  links: 0,
  actions: 0,
  errorMsg: null,
  provider: null,
  model: null,
  log: [],
  runRoot: null,
};

export const SCHEMA_LOG_LINES = 200;

export interface SchemaRun {
  state: RunState<SchemaRunState>;
  running(): boolean;
  start(input: RunInput): Promise<void>;
  rebuild(input: RunInput): Promise<void>;
  pause(): void;
  stop(): void;
  cancel(): void;
}

async function contentOf(deps: RunDeps, root: string, item: SchemaWorkItem): Promise<string> {
  if (item.text !== undefined) return item.text;
  if (item.isFile) return fileContent(deps, root, item.relPath);
  return noteContent(deps, root, item.relPath);
}

export function createSchemaRun(deps: RunDeps): SchemaRun {
  const state = new RunState<SchemaRunState>({ ...IDLE_SCHEMA_RUN });
  let busy = false;
  let halt: "pause" | "stop" | null = null;
  const log = (line: string) => state.set({ log: [...state.get().log, line].slice(-SCHEMA_LOG_LINES) });

  async function run(input: RunInput, rebuild: boolean): Promise<void> {
    const services = deps.services();
    if (!services) return;
    const { root, settings } = input;
    const g = deps.graph;
    const items = schemaWorkList(input);
    const provider = settings.provider ?? null;
    const model = settings.model?.trim() || (provider ? providerInfo(provider).defaultModel : "") || null;
    state.set({ ...IDLE_SCHEMA_RUN, phase: "running", total: items.length, provider, model, runRoot: root, log: [] });
    log(`${rebuild ? "재구축" : "분석"} 시작 · 문서 ${items.length} · 모델 ${provider ?? "?"}${model ? ` · ${model}` : ""}`);
    const finish = services.runLog?.(root, {
      kind: "ontology-schema",
      trigger: "user",
      engine: "llm",
      title: rebuild ? "오브젝트 스키마 재구축" : "오브젝트 스키마 추출",
      detail: `문서 ${items.length}`,
    });
    let done = 0;
    let failed = 0;
    let firstFailure: string | null = null;
    try {
      await g.open(root);
      if (rebuild) {
        await g.ingestSchema(root, [], true).catch(() => undefined);
        await g.clearAnalyzedDocs(root, "schema").catch(() => undefined);
        await g.replaceOntologyInferences(root, { inferredTypes: [], inferredRelations: [], violations: [] }).catch(() => undefined);
      }
      const known = new Map<string, ObjectType>();
      try {
        for (const t of (await g.ontologySchema(root)).objectTypes) known.set(t.apiName, t);
      } catch {
        // nothing known yet
      }
      const markers = new Map((await g.listAnalyzedDocs(root, "schema")).map((d) => [d.relPath, d.token]));
      const pending = items.filter((item) => markers.get(item.relPath) !== item.token);
      done = items.length - pending.length;
      state.set({ done, ...countSchema([...known.values()]) });
      for (const item of pending) {
        if (halt) break;
        state.set({ currentDoc: item.relPath });
        try {
          const text = await contentOf(deps, root, item);
          if (text.trim() !== "") {
            const names = [...known.keys()];
            const types = await extractSchema(services, settings, { doc: item.relPath, title: item.title, text, root, ...(names.length > 0 ? { knownTypeNames: names } : {}) });
            if (types.length > 0) {
              mergeObjectTypesInto(known, types);
              const touched = [...new Set(types.map((t) => t.apiName).filter((n) => n !== ""))];
              const merged = touched.map((n) => known.get(n)).filter((t): t is ObjectType => t != null);
              await g.ingestSchema(root, merged, false);
              deps.changed(root);
            }
            log(`✓ ${item.relPath} · +${types.length}타입`);
          } else {
            log(`· ${item.relPath} · 내용 없음`);
          }
          await g.markAnalyzedDoc(root, "schema", item.relPath, item.token);
          done++;
        } catch (error) {
          failed++;
          const message = messageOf(error);
          log(`✗ ${item.relPath}: ${message}`);
          firstFailure ??= `${item.relPath}: ${message}`;
        }
        state.set({ done, failed, errorMsg: firstFailure, ...countSchema([...known.values()]) });
      }
      await afterRun(deps, root);
      const ended = halt === "pause" ? "일시정지" : halt === "stop" ? "중단" : "완료";
      log(`${ended} · ${done}/${items.length} · 타입 ${known.size}${failed > 0 ? ` · 실패 ${failed}` : ""}`);
      const counts = countSchema([...known.values()]);
      finish?.({
        status: halt === "stop" ? "skip" : done > 0 ? "ok" : "skip",
        counts: { docs: items.length, done, failed, ...counts },
        ...(firstFailure ? { detail: firstFailure } : {}),
        ...(done > 0 ? { resultSurface: "ontology" } : {}),
      });
      state.set({ phase: halt === "pause" ? "paused" : halt === "stop" ? "idle" : "done", currentDoc: null });
    } catch (error) {
      const message = messageOf(error);
      finish?.({ status: "error", detail: message, error: message.slice(0, 200) });
      log(`✗ 오류 · ${message}`);
      state.set({ phase: "error", errorMsg: message, currentDoc: null });
    }
  }

  const begin = async (input: RunInput, rebuild: boolean) => {
    if (busy) return;
    busy = true;
    halt = null;
    try {
      await run(input, rebuild);
    } finally {
      busy = false;
    }
  };

  return {
    state,
    running: () => busy,
    start: (input) => begin(input, false),
    rebuild: (input) => begin(input, true),
    pause() {
      if (busy) halt = "pause";
    },
    stop() {
      if (busy) halt = "stop";
    },
    cancel() {
      if (busy) halt = "stop";
    },
  };
}
