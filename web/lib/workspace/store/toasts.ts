// The frame's toasts: short bottom overlays that dismiss themselves after a fixed time.
export type ToastInput =
  | { kind: "notice"; message: string; icon?: string }
  | { kind: "decisions"; count: number }
  | { kind: "review"; subject?: string }
  | { kind: "inbox"; count: number };

export type Toast = ToastInput & { id: number };

/** How long each kind stays, in milliseconds. */
export const TOAST_DURATION: Record<ToastInput["kind"], number> = {
  notice: 8000,
  decisions: 12000,
  review: 12000,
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

/**
 * Shows a toast and answers its id. The decisions, review and inbox toasts are single: a new
 * one replaces the one shown of its kind; notices stack.
 */
export function showToast(input: ToastInput): number {
  const id = nextId++;
  const replaced = input.kind === "notice" ? [] : toasts.filter((t) => t.kind === input.kind);
  for (const t of replaced) clearTimer(t.id);
  toasts = [...toasts.filter((t) => !replaced.includes(t)), { ...input, id }];
  timers.set(
    id,
    setTimeout(() => dismissToast(id), TOAST_DURATION[input.kind]),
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
