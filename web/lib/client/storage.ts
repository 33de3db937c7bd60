/** Local-storage helpers shared by the front-end stores. */

/** JSON over local storage: get answers null for a missing or undecodable key; set may throw. */
export const jsonStorage = {
  get<T = unknown>(key: string): T | null {
    try {
      const text = localStorage.getItem(key);
      return text == null ? null : (JSON.parse(text) as T);
    } catch {
      return null;
    }
  },
  set(key: string, value: unknown): void {
    localStorage.setItem(key, JSON.stringify(value));
  },
};

const CONTACTS_CACHE = "orvane:contacts:list:v1";
const TASK_RUN_LOGS = "orvane:task-run-logs:";
const AI_RUN_LOG = "orvane:ai-run-log:";

function isObject(v: unknown): v is Record<string, unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

function startedAt(entry: unknown): number {
  const v = isObject(entry) ? entry.startedAt : undefined;
  return typeof v === "number" && Number.isFinite(v) ? v : 0;
}

function shrinkTaskRunLogs(text: string): string | null {
  const parsed: unknown = JSON.parse(text);
  if (!isObject(parsed)) return null;
  const kept = Object.entries(parsed)
    .sort((a, b) => startedAt(b[1]) - startedAt(a[1]))
    .slice(0, 5);
  return JSON.stringify(Object.fromEntries(kept));
}

function shrinkAiRunLog(text: string): string | null {
  const parsed: unknown = JSON.parse(text);
  if (!isObject(parsed) || !Array.isArray(parsed.runs)) return null;
  return JSON.stringify({ runs: parsed.runs.slice(0, 50) });
}

/** Frees space in local storage; answers the number of characters freed. */
function freeSpace(storage: Storage): number {
  let freed = 0;
  try {
    const contacts = storage.getItem(CONTACTS_CACHE);
    if (contacts != null) {
      storage.removeItem(CONTACTS_CACHE);
      freed += contacts.length;
    }
    const keys: string[] = [];
    for (let i = 0; i < storage.length; i++) {
      const k = storage.key(i);
      if (k != null) keys.push(k);
    }
    for (const key of keys) {
      const shrink = key.startsWith(TASK_RUN_LOGS) ? shrinkTaskRunLogs : key.startsWith(AI_RUN_LOG) ? shrinkAiRunLog : null;
      if (!shrink) continue;
      const text = storage.getItem(key);
      if (text == null) continue;
      let shorter: string | null = null;
      try {
        shorter = shrink(text);
      } catch {
        shorter = null;
      }
      if (shorter == null) {
        storage.removeItem(key);
        freed += text.length;
        continue;
      }
      if (shorter.length >= text.length) continue;
      try {
        storage.setItem(key, shorter);
        freed += text.length - shorter.length;
      } catch {
        storage.removeItem(key);
        freed += text.length;
      }
    }
  } catch {
    // Stop freeing; what was counted so far stands.
  }
  return freed;
}

/** Stores `text` under `key`; when storage is full, frees space once and tries again. */
export function writeTolerant(key: string, text: string, storage: Storage = localStorage): boolean {
  try {
    storage.setItem(key, text);
    return true;
  } catch {
    // fall through to freeing space
  }
  if (freeSpace(storage) === 0) return false;
  try {
    storage.setItem(key, text);
    return true;
  } catch {
    return false;
  }
}
