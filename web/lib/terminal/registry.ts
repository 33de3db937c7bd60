// The page's registry of the terminal sessions it has opened, kept per machine under
// "orvane:terminal-sessions:v1": which run in this page (the live set, memory only), which agent
// CLI runs in each and whether it is busy, and how to resume it. Module-level and shared by every
// component of the page.
import { writeTolerant } from "@/lib/client";
import { normalizeRoot } from "@/lib/paths";

import type { SessionRow } from "./client";
import { agentProvider, sessionIdOfPath, type AgentProvider, type SessionKind } from "./paths";

export const REGISTRY_KEY = "orvane:terminal-sessions:v1";

export interface SessionRecord {
  id: string;
  pseudoPath: string;
  ownerPath: string;
  workspaceRoot: string;
  cwd: string;
  label: string;
  kind: SessionKind;
  provider: AgentProvider | null;
  activity: "idle" | "active";
  resumeSessionId?: string;
  createdAt: number;
}

const KINDS: readonly SessionKind[] = ["local", "ssh", "agent"];
const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

/**
 * Reads a stored registry: entries without the string fields or with an unknown kind are
 * dropped; an unknown provider reads as none; activity is never trusted (all load idle); an
 * empty resume id is dropped; a missing creation time becomes `now`. Later duplicates of an id lose.
 */
export function loadRecords(raw: unknown, now: number): SessionRecord[] {
  if (!Array.isArray(raw)) return [];
  const out: SessionRecord[] = [];
  const seen = new Set<string>();
  for (const e of raw) {
    if (!isObject(e)) continue;
    const { id, pseudoPath, ownerPath, workspaceRoot, cwd, label, kind } = e;
    if (![id, pseudoPath, ownerPath, workspaceRoot, cwd, label].every((v) => typeof v === "string")) continue;
    if (!KINDS.includes(kind as SessionKind) || seen.has(id as string)) continue;
    seen.add(id as string);
    const record: SessionRecord = {
      id: id as string,
      pseudoPath: pseudoPath as string,
      ownerPath: ownerPath as string,
      workspaceRoot: workspaceRoot as string,
      cwd: cwd as string,
      label: label as string,
      kind: kind as SessionKind,
      provider: agentProvider(e.provider),
      activity: "idle",
      createdAt: typeof e.createdAt === "number" && Number.isFinite(e.createdAt) ? e.createdAt : now,
    };
    if (typeof e.resumeSessionId === "string" && e.resumeSessionId !== "") record.resumeSessionId = e.resumeSessionId;
    out.push(record);
  }
  return out;
}

export type RecordInput = Omit<SessionRecord, "activity" | "createdAt" | "provider"> & {
  provider?: AgentProvider | null;
  activity?: "idle" | "active";
  createdAt?: number;
};

export interface SessionRegistry {
  list(): readonly SessionRecord[];
  get(id: string): SessionRecord | undefined;
  subscribe(listener: () => void): () => void;
  upsert(record: RecordInput): void;
  markLive(id: string): void;
  isLive(id: string): boolean;
  remove(id: string): void;
  isKnown(id: string): boolean;
  ofWorkspace(root: string): SessionRecord[];
  applyList(rows: readonly SessionRow[]): void;
  ids(): string[];
}

export interface RegistryStore {
  read(): unknown;
  write(text: string): void;
}

const localStore: RegistryStore = {
  read() {
    const text = localStorage.getItem(REGISTRY_KEY);
    return text == null ? null : JSON.parse(text);
  },
  write(text) {
    writeTolerant(REGISTRY_KEY, text);
  },
};

export function createSessionRegistry(store: RegistryStore = localStore, now: () => number = Date.now): SessionRegistry {
  let records: SessionRecord[] | null = null;
  let sorted: readonly SessionRecord[] = [];
  const live = new Set<string>();
  const listeners = new Set<() => void>();

  const all = (): SessionRecord[] => {
    if (records === null) {
      try {
        records = loadRecords(store.read(), now());
      } catch {
        records = [];
      }
      sorted = [...records].sort((a, b) => b.createdAt - a.createdAt);
    }
    return records;
  };
  const changed = () => {
    const list = all();
    sorted = [...list].sort((a, b) => b.createdAt - a.createdAt);
    try {
      store.write(JSON.stringify(list));
    } catch {
      // kept in memory for this page
    }
    listeners.forEach((l) => l());
  };

  return {
    list: () => (all(), sorted),
    get: (id) => all().find((r) => r.id === id),
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    upsert(input) {
      const list = all();
      const at = list.findIndex((r) => r.id === input.id);
      const old = at >= 0 ? list[at] : undefined;
      const next: SessionRecord = {
        ...input,
        provider: input.provider ?? old?.provider ?? null,
        activity: input.activity ?? old?.activity ?? "idle",
        createdAt: old?.createdAt ?? input.createdAt ?? now(),
      };
      const resume = input.resumeSessionId || old?.resumeSessionId;
      if (resume) next.resumeSessionId = resume;
      else delete next.resumeSessionId;
      if (at >= 0) list[at] = next;
      else list.push(next);
      changed();
    },
    markLive: (id) => void live.add(id),
    isLive: (id) => live.has(id),
    remove(id) {
      live.delete(id);
      const list = all();
      const at = list.findIndex((r) => r.id === id);
      if (at < 0) return;
      list.splice(at, 1);
      changed();
    },
    isKnown: (id) => live.has(id) || all().some((r) => r.id === id),
    ofWorkspace: (root) => (all(), sorted).filter((r) => normalizeRoot(r.workspaceRoot) === normalizeRoot(root)),
    applyList(rows) {
      const list = all();
      const byId = new Map(rows.map((r) => [r.id, r]));
      let dirty = false;
      for (let i = list.length - 1; i >= 0; i--) {
        const record = list[i];
        const row = byId.get(record.id);
        if (!row) {
          // Ended while live here; otherwise another window's, or waiting to be created again.
          if (live.has(record.id)) {
            live.delete(record.id);
            list.splice(i, 1);
            dirty = true;
          }
          continue;
        }
        const provider = agentProvider(row.agent);
        const activity = row.active === true ? "active" : "idle";
        const resume = typeof row.resumeSessionId === "string" && row.resumeSessionId ? row.resumeSessionId : record.resumeSessionId;
        if (provider === record.provider && activity === record.activity && resume === record.resumeSessionId) continue;
        const next: SessionRecord = { ...record, provider, activity };
        if (resume) next.resumeSessionId = resume;
        list[i] = next;
        dirty = true;
      }
      if (dirty) changed();
    },
    ids: () => all().map((r) => r.id),
  };
}

/** The page's registry. */
export const sessionRegistry: SessionRegistry = createSessionRegistry();

export { sessionIdOfPath };
