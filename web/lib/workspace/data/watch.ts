// Change watching: subscriptions to the folder watching of a root (the desktop's watch registry
// or the bridge's change socket), and the watcher that keeps the listings of roots fresh.
import type { QueryClient, QueryKey } from "@tanstack/react-query";

import { rootBackend, readBridgeConnection, invoke, listen } from "@/lib/client";
import { currentLang, translate } from "@/lib/i18n";
import { normalizeRoot } from "@/lib/paths";
import { showNotice } from "@/lib/workspace/store/toasts";

import { afterOwnWrites, ownWritesRunning, selfWriteWindowEnd, withinSelfWriteWindow } from "./selfWrite";

export const WORKSPACE_CHANGED = "workspace://changed";
/** Quiet period after an outside change before the listings of its root are refreshed. */
export const WATCH_COALESCE_MS = 500;

export type ChangeCallback = (payload: unknown) => void;
export type Unsubscribe = () => void;

// ---- desktop watch registry ----

interface WatchEntry {
  /** The root as first given; `workspace_watch` and `workspace_unwatch` are called with it. */
  root: string;
  callbacks: Set<ChangeCallback>;
  /** Settles when the back end's watch is running (or failed). */
  ready: Promise<void>;
}

const entries = new Map<string, WatchEntry>();
const pendingUnwatch = new Map<string, Promise<void>>();
let changeListener: Promise<void> | null = null;

/** Roots whose partial watching has been told, by normalised root: told once per page. */
const toldPartial = new Set<string>();

/** A root that the back end can watch only in part (`partial: true`) gets a one-time notice. */
function noticePartial(root: string | null, payload: unknown): void {
  if (root == null || (payload as { partial?: unknown }).partial !== true) return;
  const key = normalizeRoot(root);
  if (toldPartial.has(key)) return;
  toldPartial.add(key);
  showNotice(translate(currentLang(), "workspace.watch.partial"));
}

function deliver(payload: unknown): void {
  const root =
    payload && typeof payload === "object" && typeof (payload as { root?: unknown }).root === "string" ? (payload as { root: string }).root : null;
  noticePartial(root, payload);
  const targets = root == null ? [...entries.values()] : [entries.get(normalizeRoot(root))];
  for (const entry of targets) {
    if (!entry) continue;
    for (const cb of [...entry.callbacks]) {
      try {
        cb(payload);
      } catch {
        // one subscriber's failure does not stop the others
      }
    }
  }
}

/** The page's one listener of "workspace://changed"; registered once and never removed. */
function ensureChangeListener(): Promise<void> {
  changeListener ??= listen(WORKSPACE_CHANGED, deliver).then(
    () => {},
    () => {
      changeListener = null; // a later subscription tries again
    },
  );
  return changeListener;
}

async function subscribeDesktop(root: string, callback: ChangeCallback): Promise<Unsubscribe> {
  const key = normalizeRoot(root);
  let entry = entries.get(key);
  if (!entry) {
    // A root watched again while its unwatch still runs waits for it: the back end must see
    // the unwatch before the new watch.
    const before = pendingUnwatch.get(key) ?? Promise.resolve();
    const ready = before
      .then(() => invoke("workspace_watch", { root }))
      .then(
        () => {},
        () => {},
      );
    entry = { root, callbacks: new Set(), ready };
    entries.set(key, entry);
  }
  const mine = entry;
  mine.callbacks.add(callback);
  await Promise.all([mine.ready, ensureChangeListener()]);
  let done = false;
  return () => {
    if (done) return;
    done = true;
    mine.callbacks.delete(callback);
    if (mine.callbacks.size > 0 || entries.get(key) !== mine) return;
    entries.delete(key);
    const unwatch = mine.ready
      .then(() => invoke("workspace_unwatch", { root: mine.root }))
      .then(
        () => {},
        () => {},
      );
    pendingUnwatch.set(key, unwatch);
    void unwatch.then(() => {
      if (pendingUnwatch.get(key) === unwatch) pendingUnwatch.delete(key);
    });
  };
}

// ---- bridge change socket ----

function messageData(data: unknown): unknown {
  if (typeof data !== "string") return data;
  try {
    return JSON.parse(data);
  } catch {
    return data;
  }
}

/** The address of the bridge's change socket for `root`. */
export function bridgeWatchUrl(url: string, token: string, root: string): string {
  return `${url.replace(/^http/, "ws")}/api/watch?root=${encodeURIComponent(root)}&token=${encodeURIComponent(token)}`;
}

async function subscribeBridge(root: string, callback: ChangeCallback): Promise<Unsubscribe> {
  const conn = await readBridgeConnection();
  if (!conn) return () => {};
  let socket: WebSocket;
  try {
    socket = new WebSocket(bridgeWatchUrl(conn.url, conn.token, root));
  } catch {
    return () => {};
  }
  let closed = false;
  socket.onmessage = (m) => {
    if (!closed) callback(messageData(m.data));
  };
  // Resolve once the socket is open (or has failed), so that the caller knows changes reach it.
  await new Promise<void>((resolve) => {
    socket.addEventListener("open", () => resolve(), { once: true });
    socket.addEventListener("error", () => resolve(), { once: true });
    socket.addEventListener("close", () => resolve(), { once: true });
  });
  return () => {
    if (closed) return;
    closed = true;
    socket.close();
  };
}

/**
 * Subscribes `callback` to the changes of `root`: the desktop's folder watching, the bridge's
 * change socket, or nothing for browser storage. Resolves to the unsubscribe function (only its
 * first call acts).
 */
export function subscribeRoot(root: string, callback: ChangeCallback): Promise<Unsubscribe> {
  switch (rootBackend(root)) {
    case "desktop":
      return subscribeDesktop(root, callback);
    case "bridge":
      return subscribeBridge(root, callback);
    default:
      return Promise.resolve(() => {});
  }
}

// ---- keeping listings fresh ----

/** The roots (normalised) whose changes reach a running watch, with how many watches hold each. */
const keptFresh = new Map<string, number>();

/** Whether a running watch keeps the listings of `root` up to date: then they need no refetch on use. */
export function listingsKeptFresh(root: string): boolean {
  return (keptFresh.get(normalizeRoot(root)) ?? 0) > 0;
}

/** The roots to watch: empty ones dropped, one per normalised form (the first given), sorted. */
export function watchedRoots(roots: readonly (string | null | undefined)[]): string[] {
  const byKey = new Map<string, string>();
  for (const r of roots) {
    if (!r) continue;
    const k = normalizeRoot(r);
    if (!byKey.has(k)) byKey.set(k, r);
  }
  return [...byKey.entries()].sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)).map(([, r]) => r);
}

function isListingOf(queryKey: QueryKey, key: string): boolean {
  const [group, kind, root] = queryKey;
  if (typeof root !== "string" || normalizeRoot(root) !== key) return false;
  return (group === "notes" && (kind === "list" || kind === "index")) || (group === "files" && (kind === "list" || kind === "folders"));
}

/** Invalidates the listings of every written form of the (normalised) root, and waits for them. */
export function invalidateListingsOf(queryClient: QueryClient, normalizedRoot: string): Promise<void> {
  return queryClient.invalidateQueries({ predicate: (q) => isListingOf(q.queryKey, normalizedRoot) });
}

/** Stops a watch of roots; `ready` settles once every subscription is in place. */
export type RootsWatch = (() => void) & { ready: Promise<void> };

/**
 * Keeps the listings of `roots` fresh until the function returned is called. Outside changes are
 * coalesced per root into one refresh per 500 ms quiet period; a change during a refresh is folded
 * into one rerun after it. A change inside the self-write window is not dropped but deferred to
 * the end of that window: the echo of the page's own write then costs at most one refresh per
 * window, and a change made by another program meanwhile is still picked up. While the page runs a
 * series of own writes (link maintenance), a refresh waits for its end and the window after it.
 */
export function watchRoots(queryClient: QueryClient, roots: readonly string[]): RootsWatch {
  let disposed = false;
  const timers = new Map<string, ReturnType<typeof setTimeout>>();
  const running = new Set<string>();
  const rerun = new Set<string>();
  /** Refreshes waiting for a run of own writes to end, by root: the function that stops the wait. */
  const held = new Map<string, () => void>();
  const unsubscribes: Unsubscribe[] = [];

  const schedule = (key: string, delay: number) => {
    const old = timers.get(key);
    if (old !== undefined) clearTimeout(old);
    timers.set(
      key,
      setTimeout(() => {
        timers.delete(key);
        void refresh(key);
      }, delay),
    );
  };

  const refresh = async (key: string) => {
    if (disposed || held.has(key)) return;
    if (ownWritesRunning()) {
      held.set(
        key,
        afterOwnWrites(() => {
          held.delete(key);
          if (!disposed) schedule(key, Math.max(0, selfWriteWindowEnd() - Date.now()));
        }),
      );
      return;
    }
    if (running.has(key)) {
      rerun.add(key);
      return;
    }
    running.add(key);
    try {
      await invalidateListingsOf(queryClient, key);
    } catch {
      // a failed listing shows its own error
    } finally {
      running.delete(key);
    }
    if (!disposed && rerun.delete(key)) schedule(key, WATCH_COALESCE_MS);
  };

  const onChange = (key: string) => {
    if (disposed || held.has(key)) return;
    const now = Date.now();
    if (withinSelfWriteWindow(now)) {
      // Most likely our own echo; look once when the window ends. A timer already set stays:
      // later own writes must not push the look out while the user keeps typing.
      if (!timers.has(key)) schedule(key, Math.max(0, selfWriteWindowEnd() - now));
      return;
    }
    schedule(key, WATCH_COALESCE_MS);
  };

  const subscribed = watchedRoots(roots).map((root) => {
    const key = normalizeRoot(root);
    return subscribeRoot(root, () => onChange(key)).then(
      (unsubscribe) => {
        if (disposed) return unsubscribe();
        // only the desktop's watching and the bridge's socket report changes
        const backend = rootBackend(root);
        const watched = backend === "desktop" || backend === "bridge";
        if (watched) keptFresh.set(key, (keptFresh.get(key) ?? 0) + 1);
        unsubscribes.push(() => {
          if (watched) {
            const n = (keptFresh.get(key) ?? 1) - 1;
            if (n > 0) keptFresh.set(key, n);
            else keptFresh.delete(key);
          }
          unsubscribe();
        });
      },
      () => {},
    );
  });

  const stop = () => {
    if (disposed) return;
    disposed = true;
    for (const t of timers.values()) clearTimeout(t);
    timers.clear();
    for (const stopWaiting of held.values()) stopWaiting();
    held.clear();
    rerun.clear();
    for (const u of unsubscribes.splice(0)) u();
  };
  return Object.assign(stop, { ready: Promise.all(subscribed).then(() => {}) });
}
