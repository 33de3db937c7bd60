// The identity of a workspace folder: the `folderId` in its `.orvane/workspace.json`. When a
// folder at a known path carries another identity (or lost its `.orvane`), the local state
// kept for that path belongs to another folder and is discarded.
import { dispatchStoreChange, jsonStorage, writeTolerant } from "@/lib/client";
import { normalizeRoot } from "@/lib/paths";
import { getWorkspaceApi } from "@/lib/workspace/api";
import { FILES_DB, FILES_DB_VERSION, FILES_STORE } from "@/lib/workspace/api/browser";
import { markSelfWrite } from "@/lib/workspace/data/selfWrite";
import { decodeBase64Text, encodeEnvelope, readEnvelope } from "../sync/envelope";
import { WORKSPACE_INFO_FILE } from "../sync/files";
import { writeSyncStamp } from "../sync/stamps";
import { isSyncedRoot } from "../sync/storeSync";
import { newId } from "./ids";
import { WORKSPACE_INFO_APPLIED, type WorkspaceInfo, coerceWorkspaceInfo, readWorkspaceInfo, workspaceInfoKey, writeWorkspaceInfo } from "./record";

export function folderIdKey(root: string): string {
  return `orvane:workspace-fid:${root}`;
}

export function purgedFlagKey(root: string): string {
  return `orvane:ws-purged:${normalizeRoot(root)}`;
}

export function webWorkspaceKey(root: string): string {
  return `orvane:webworkspace:${root}`;
}

/** The `folderId` this device last saw at `root`, or null. */
export function rememberedFolderId(root: string): string | null {
  try {
    const v = localStorage.getItem(folderIdKey(root));
    return v ? v : null;
  } catch {
    return null;
  }
}

function rememberFolderId(root: string, folderId: string): void {
  writeTolerant(folderIdKey(root), folderId);
}

function isObject(v: unknown): v is Record<string, unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

type FileRead = { found: false } | { found: true; text: string | null };

/** Reads `workspace.json`: not found when the read fails; text null when it is no UTF-8 Base64. */
async function readInfoFile(root: string): Promise<FileRead> {
  let base64: string;
  try {
    base64 = (await getWorkspaceApi(root).readFileData(WORKSPACE_INFO_FILE)).base64;
  } catch {
    return { found: false };
  }
  try {
    return { found: true, text: decodeBase64Text(base64) };
  } catch {
    return { found: true, text: null };
  }
}

function rawData(text: string): Record<string, unknown> {
  try {
    const parsed: unknown = JSON.parse(text);
    return isObject(parsed) && isObject(parsed.data) ? parsed.data : {};
  } catch {
    return {};
  }
}

/**
 * Makes sure the main folder's `workspace.json` carries an identity; answers its `folderId`, or
 * nothing when the file could not be written. A file that exists but whose envelope cannot be
 * read (damaged, or of another format version) is left untouched and answers nothing: giving
 * it a new identity would lose its texts and make every other device discard its local state.
 */
export async function ensureIdentity(root: string): Promise<string | undefined> {
  if (!isSyncedRoot(root)) return undefined;
  const file = await readInfoFile(root);
  let current: WorkspaceInfo;
  let raw: Record<string, unknown>;
  if (file.found) {
    const envelope = file.text == null ? null : readEnvelope(file.text, coerceWorkspaceInfo, root);
    if (!envelope || file.text == null) return undefined;
    current = envelope.payload;
    raw = rawData(file.text);
  } else {
    current = readWorkspaceInfo(root);
    const local = jsonStorage.get(workspaceInfoKey(root));
    raw = isObject(local) ? local : {};
  }

  const folderId = current.folderId ?? newId("wf-");
  const completed = coerceWorkspaceInfo({
    ...current,
    folderId,
    workspaceId: current.workspaceId ?? folderId,
    metadataVersion: Math.max(current.metadataVersion ?? 0, 2),
  });

  const needsWrite =
    !file.found ||
    raw.folderId !== completed.folderId ||
    raw.workspaceId !== completed.workspaceId ||
    raw.metadataVersion !== completed.metadataVersion;
  let writtenAt: number | null = null;
  if (needsWrite) {
    const at = Date.now();
    markSelfWrite();
    try {
      await getWorkspaceApi(root).writeTextFile(WORKSPACE_INFO_FILE, encodeEnvelope(at, completed));
    } catch {
      return undefined;
    }
    writtenAt = at;
  }

  try {
    writeWorkspaceInfo(root, completed);
    if (writtenAt != null) writeSyncStamp(WORKSPACE_INFO_FILE, root, writtenAt);
    rememberFolderId(root, folderId);
  } catch {
    // storage failures are ignored
  }
  if (file.found && writtenAt != null) dispatchStoreChange(WORKSPACE_INFO_APPLIED, root);
  return folderId;
}

export interface Probe {
  found: boolean;
  folderId: string | null;
  reachable: boolean;
}

/** Whether the folder carries `workspace.json` and which identity; unreachable when nothing reads. */
export async function probeIdentity(root: string): Promise<Probe> {
  const file = await readInfoFile(root);
  if (file.found) {
    const envelope = file.text == null ? null : readEnvelope(file.text, coerceWorkspaceInfo, root);
    return { found: true, folderId: envelope?.payload.folderId ?? null, reachable: true };
  }
  try {
    await getWorkspaceApi(root).listNotes();
    return { found: false, folderId: null, reachable: true };
  } catch {
    return { found: false, folderId: null, reachable: false };
  }
}

function localKeys(): string[] {
  const keys: string[] = [];
  try {
    for (let i = 0; i < localStorage.length; i++) {
      const k = localStorage.key(i);
      if (k != null) keys.push(k);
    }
  } catch {
    // unreadable storage: nothing to list
  }
  return keys;
}

/** Whether local storage keeps state for `root` besides the remembered id. */
export function hasLocalState(root: string): boolean {
  const fid = folderIdKey(root);
  return localKeys().some((k) => k !== fid && k.endsWith(`:${root}`));
}

/** Deletes every IndexedDB file record of `root`; settles (never rejects) when done or impossible. */
export function deleteFileRecords(root: string): Promise<void> {
  return new Promise((resolve) => {
    let request: IDBOpenDBRequest;
    try {
      if (typeof indexedDB === "undefined") return resolve();
      request = indexedDB.open(FILES_DB, FILES_DB_VERSION);
    } catch {
      return resolve();
    }
    request.onupgradeneeded = () => {
      const db = request.result;
      if (!db.objectStoreNames.contains(FILES_STORE)) {
        db.createObjectStore(FILES_STORE, { keyPath: "key" }).createIndex("root", "root", { unique: false });
      }
    };
    request.onerror = () => resolve();
    request.onblocked = () => resolve();
    request.onsuccess = () => {
      const db = request.result;
      const done = () => {
        db.close();
        resolve();
      };
      try {
        const tx = db.transaction(FILES_STORE, "readwrite");
        const cursor = tx.objectStore(FILES_STORE).index("root").openCursor(IDBKeyRange.only(root));
        cursor.onsuccess = () => {
          const c = cursor.result;
          if (c) {
            c.delete();
            c.continue();
          }
        };
        tx.oncomplete = done;
        tx.onerror = done;
        tx.onabort = done;
      } catch {
        done();
      }
    };
  });
}

export type Reload = () => void;

const reloadPage: Reload = () => window.location.reload();

/** Discards all local state of `root`, remembers `folderId` when given, flags the purge and reloads. */
export async function purgeAndReload(root: string, folderId?: string, reload: Reload = reloadPage): Promise<void> {
  const suffix = `:${root}`;
  for (const key of localKeys()) {
    if (!key.endsWith(suffix)) continue;
    try {
      localStorage.removeItem(key);
    } catch {
      // keep going
    }
  }
  try {
    localStorage.removeItem(webWorkspaceKey(root));
  } catch {
    // ignored
  }
  await deleteFileRecords(root);
  if (folderId) rememberFolderId(root, folderId);
  try {
    sessionStorage.setItem(purgedFlagKey(root), "1");
  } catch {
    // ignored
  }
  reload();
}

export type IdentityOutcome = "skipped" | "unreachable" | "ensured" | "purged";

/** The identity check run when a workspace's main root opens. */
export async function checkIdentity(root: string, reload: Reload = reloadPage): Promise<IdentityOutcome> {
  if (!isSyncedRoot(root)) return "skipped";
  let justPurged = false;
  try {
    const flag = purgedFlagKey(root);
    if (sessionStorage.getItem(flag) === "1") {
      justPurged = true;
      sessionStorage.removeItem(flag);
    }
  } catch {
    // no session storage: no purge is remembered
  }
  const probe = await probeIdentity(root);
  if (!probe.reachable) return "unreachable";
  const remembered = rememberedFolderId(root);
  if (probe.folderId) {
    if (remembered !== probe.folderId) {
      if (remembered && !justPurged) {
        await purgeAndReload(root, probe.folderId, reload);
        return "purged";
      }
      rememberFolderId(root, probe.folderId);
    }
  } else if (!probe.found && remembered && !justPurged && hasLocalState(root)) {
    await purgeAndReload(root, undefined, reload);
    return "purged";
  }
  await ensureIdentity(root);
  return "ensured";
}
