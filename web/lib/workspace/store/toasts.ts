// The frame's toasts: short bottom overlays that dismiss themselves after a fixed time.
export type ToastInput =
  | { kind: "notice"; message: string; icon?: string }
  /** New suggestions of the agent inbox; clicking runs `onOpen`. */
  | { kind: "inbox"; count: number; onOpen?: () => void }
  /** A feature's toast that opens something: its texts given, its own time on screen. */
  | { kind: "open"; title: string; sub?: string; icon?: string; durationMs: number; onOpen: () => void };

export type Toast = ToastInput & { id: number };

/** How long each kind stays, in milliseconds. */
export const TOAST_DURATION: Record<Exclude<ToastInput["kind"], "open">, number> = {
  notice: 8000,
  inbox: 9000,
};

let toasts: Toast[] = [];
let nextId = 1;
const listeners = new Set<() => void>();
const timers = new Map<number, ReturnType<typeof setTimeout>>();

function changed(): void {
  for (const l of [...listeners]) l();
}

export function subscribeToasts(callback: () => void): () => void {
  listeners.add(callback);
  return () => listeners.delete(callback);
}

export function currentToasts(): readonly Toast[] {
  return toasts;
}

/** Shows a toast and answers its id; notices stack. */
export function showToast(input: ToastInput): number {
  const id = nextId++;
  toasts = [...toasts, { ...input, id }];
  timers.set(
    id,
    setTimeout(() => dismissToast(id), input.kind === "open" ? input.durationMs : TOAST_DURATION[input.kind]),
  );
  changed();
  return id;
}

/** Shows a notice toast (agent operations, comment answering, attachments that could not be saved). */
export function showNotice(message: string, icon?: string): number {
  return showToast({ kind: "notice", message, icon });
}

function clearTimer(id: number): void {
  const timer = timers.get(id);
  if (timer !== undefined) clearTimeout(timer);
  timers.delete(id);
}

export function dismissToast(id: number): void {
  clearTimer(id);
  const next = toasts.filter((t) => t.id !== id);
  if (next.length === toasts.length) return;
  toasts = next;
  changed();
}

/** Removes every toast (tests, and a frame that unmounts). */
export function clearToasts(): void {
  for (const id of [...timers.keys()]) clearTimer(id);
  toasts = [];
  changed();
}
