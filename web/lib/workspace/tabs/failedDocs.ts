// Documents whose view failed to open: "orvane:doc-failed", reference key → the error's message.
// A pane that finds its document here opens it in the failed state (its text, read-only) instead of
// mounting the view that failed again, so that a restored tab cannot take the window down twice.
import { jsonStorage } from "@/lib/client";
import { referenceKey } from "@/lib/paths";

const KEY = "orvane:doc-failed";
const MAX = 50;

type Failures = Record<string, string>;

function read(): Failures {
  const raw = jsonStorage.get<unknown>(KEY);
  if (typeof raw !== "object" || raw === null || Array.isArray(raw)) return {};
  return Object.fromEntries(Object.entries(raw).filter(([, v]) => typeof v === "string")) as Failures;
}

function write(failures: Failures): void {
  try {
    if (Object.keys(failures).length === 0) localStorage.removeItem(KEY);
    else jsonStorage.set(KEY, failures);
  } catch {
    // storage full: the record stays as it was
  }
}

/** The message of the last failure of the document's view, or null. */
export function failureOf(ref: { root: string; relPath: string }): string | null {
  return read()[referenceKey(ref.root, ref.relPath)] ?? null;
}

export function markFailed(ref: { root: string; relPath: string }, message: string): void {
  const failures = read();
  delete failures[referenceKey(ref.root, ref.relPath)];
  failures[referenceKey(ref.root, ref.relPath)] = message;
  const keys = Object.keys(failures);
  for (const k of keys.slice(0, Math.max(0, keys.length - MAX))) delete failures[k];
  write(failures);
}

export function clearFailed(ref: { root: string; relPath: string }): void {
  const failures = read();
  const key = referenceKey(ref.root, ref.relPath);
  if (!(key in failures)) return;
  delete failures[key];
  write(failures);
}
