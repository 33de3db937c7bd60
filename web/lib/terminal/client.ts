// The front end's terminal command client: every call is the back end's terminal command with the
// same arguments on the desktop; in a browser the calls that need a session reject with the
// desktop-only message, while prune and list answer their neutral values.
import { desktopOnly, invoke, isDesktop, listen } from "@/lib/client";

/** The terminal's commands are served by the desktop only. */
export const terminalDesktopOnly = desktopOnly("Terminal requires the desktop app");
export const TERMINAL_DESKTOP_ONLY = terminalDesktopOnly.message;

export interface CreateRequest {
  id: string;
  shell?: string | null;
  args?: string[] | null;
  cwd?: string | null;
  env?: Record<string, string> | null;
  cols: number;
  rows: number;
  sshPassword?: string | null;
  sshKeychainId?: string | null;
  loginEnv?: boolean | null;
}

export interface CreateAnswer {
  id: string;
  pid: number;
  /** The kept scrollback of a running session, or the snapshot of an earlier run. */
  replay: string | null;
}

/** A row of `terminal_list`. */
export interface SessionRow {
  id: string;
  pid?: number;
  agent?: string | null;
  active?: boolean;
  resumeSessionId?: string | null;
}

/** Handlers may answer a promise: the shell holds the session's further output until it settles. */
export type OutputHandler = (data: string) => void | Promise<void>;
export type ExitHandler = (code: number | null) => void;

const refused = () => terminalDesktopOnly.refuse();

// One back-end subscription per event, shared by every pane of the page and dispatched by id.
function eventHub<P extends { id?: unknown }>(event: string) {
  const handlers = new Map<string, Set<(payload: P) => unknown>>();
  let subscribed: Promise<unknown> | null = null;
  return async (id: string, handler: (payload: P) => unknown): Promise<() => void> => {
    let set = handlers.get(id);
    if (!set) handlers.set(id, (set = new Set()));
    set.add(handler);
    subscribed ??= listen<P>(event, (payload) => {
      const key = typeof payload?.id === "string" ? payload.id : "";
      const found = handlers.get(key);
      if (!found) return undefined;
      const waits = [...found].map((h) => h(payload)).filter((r): r is Promise<unknown> => r instanceof Promise);
      return waits.length === 0 ? undefined : waits.length === 1 ? waits[0] : Promise.all(waits);
    }).catch((error) => {
      subscribed = null;
      throw error;
    });
    try {
      await subscribed;
    } catch (error) {
      set.delete(handler);
      throw error;
    }
    return () => {
      set.delete(handler);
      if (set.size === 0 && handlers.get(id) === set) handlers.delete(id);
    };
  };
}

const outputHub = eventHub<{ id: string; data: string }>("terminal://output");
const exitHub = eventHub<{ id: string; code: number | null }>("terminal://exit");

export const terminalClient = {
  create(req: CreateRequest): Promise<CreateAnswer> {
    return isDesktop() ? invoke<CreateAnswer>("terminal_create", req) : refused();
  },
  write(id: string, data: string): Promise<void> {
    return isDesktop() ? invoke<void>("terminal_write", { id, data }) : refused();
  },
  resize(id: string, cols: number, rows: number): Promise<void> {
    return isDesktop() ? invoke<void>("terminal_resize", { id, cols, rows }) : refused();
  },
  close(id: string): Promise<void> {
    return isDesktop() ? invoke<void>("terminal_close", { id }) : refused();
  },
  adopt(id: string): Promise<void> {
    return isDesktop() ? invoke<void>("terminal_adopt", { id }) : refused();
  },
  async prune(beforeMs: number, keepIds: string[] = []): Promise<number> {
    if (!isDesktop()) return 0;
    const n = await invoke<unknown>("terminal_prune", { beforeMs, keepIds });
    return typeof n === "number" ? n : 0;
  },
  async list(): Promise<SessionRow[]> {
    if (!isDesktop()) return [];
    const rows = await invoke<unknown>("terminal_list");
    return Array.isArray(rows) ? (rows as SessionRow[]) : [];
  },
  /** Calls `handler` with every output chunk of session `id`; resolves to the unsubscribe function. */
  onOutput(id: string, handler: OutputHandler): Promise<() => void> {
    if (!isDesktop()) return refused();
    return outputHub(id, (p) => (typeof p.data === "string" ? handler(p.data) : undefined));
  },
  onExit(id: string, handler: ExitHandler): Promise<() => void> {
    if (!isDesktop()) return refused();
    return exitHub(id, (p) => handler(typeof p.code === "number" ? p.code : null));
  },
  setSshSecret(id: string, password: string): Promise<void> {
    return isDesktop() ? invoke<void>("ssh_secret_set", { id, password }) : refused();
  },
  async hasSshSecret(id: string): Promise<boolean> {
    if (!isDesktop()) return false;
    return (await invoke<unknown>("ssh_secret_has", { id })) === true;
  },
  deleteSshSecret(id: string): Promise<void> {
    return isDesktop() ? invoke<void>("ssh_secret_delete", { id }) : refused();
  },
};

export type TerminalClient = typeof terminalClient;
