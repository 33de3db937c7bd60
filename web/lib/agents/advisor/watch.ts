// What the change advisor notices of the personal data on the desktop: the reminders of the
// workspace's linked task lists and the contacts, each reduced to {id, title, signature}. The first
// list seen for a root is only remembered; every later one records its differences as pending
// changes of the root ("create" for a new id, "update" for a changed signature, "delete" for an id
// that went). The baselines live in memory for the window's life; a read that fails changes none.
import { invoke, isDesktop } from "@/lib/client";
import { readContact } from "@/lib/contacts";
import { followRemindersChanged, remindersClient, type Reminder } from "@/lib/reminders";
import { recordPendingChange, type PendingChangeOp } from "@/lib/workspace";

/** A reminder or contact as the advisor compares it. */
export interface WatchedItem {
  id: string;
  title: string;
  signature: string;
}

export type WatchedKind = "reminder" | "contact";

/** What a contact's signature reads. */
export interface SignedContact {
  id: string;
  displayName: string;
  organization?: string;
  jobTitle?: string;
  phones: ReadonlyArray<{ value: string }>;
  emails: ReadonlyArray<{ value: string }>;
  birthday?: string;
}

/** Title, due time, priority, notes and "1" when completed, else "0", joined by "|". */
export function reminderSignature(r: Reminder): string {
  return [r.title, r.dueIso ?? "", r.priority ?? "", r.notes ?? "", r.completed ? "1" : "0"].join("|");
}

/** Display name, organisation, job title, phones and e-mails (each joined by ","), birthday, joined by "|". */
export function contactSignature(c: SignedContact): string {
  return [
    c.displayName,
    c.organization ?? "",
    c.jobTitle ?? "",
    c.phones.map((p) => p.value).join(","),
    c.emails.map((e) => e.value).join(","),
    c.birthday ?? "",
  ].join("|");
}

export const reduceReminders = (list: readonly Reminder[]): WatchedItem[] =>
  list.map((r) => ({ id: r.id, title: r.title, signature: reminderSignature(r) }));

export const reduceContacts = (list: readonly SignedContact[]): WatchedItem[] =>
  list.map((c) => ({ id: c.id, title: c.displayName, signature: contactSignature(c) }));

export interface WatchedChange {
  op: PendingChangeOp;
  id: string;
  title: string;
}

/** The differences from `before` to `after`: new ids, changed signatures, then ids gone (with their last title). */
export function diffWatched(before: readonly WatchedItem[], after: readonly WatchedItem[]): WatchedChange[] {
  const old = new Map(before.map((i) => [i.id, i]));
  const now = new Set(after.map((i) => i.id));
  const out: WatchedChange[] = [];
  for (const item of after) {
    const was = old.get(item.id);
    if (!was) out.push({ op: "create", id: item.id, title: item.title });
    else if (was.signature !== item.signature) out.push({ op: "update", id: item.id, title: item.title });
  }
  for (const item of before) if (!now.has(item.id)) out.push({ op: "delete", id: item.id, title: item.title });
  return out;
}

interface Baseline {
  /** What the list was read from (the linked lists for reminders); another scope starts again. */
  scope: string;
  items: WatchedItem[];
}

const baselines = new Map<string, Baseline>();
const baselineKey = (kind: WatchedKind, root: string) => `${kind}:${root}`;

/**
 * Compares a freshly read list with the root's last one of that kind: the first list (or the first
 * of another scope) is only remembered and gives nothing; later ones give their differences.
 */
export function observeWatched(kind: WatchedKind, root: string, items: readonly WatchedItem[], scope = ""): WatchedChange[] {
  const key = baselineKey(kind, root);
  const before = baselines.get(key);
  baselines.set(key, { scope, items: [...items] });
  if (!before || before.scope !== scope) return [];
  return diffWatched(before.items, items);
}

/** Forgets the baselines of a root (all roots without one): the next list is only remembered. */
export function forgetWatched(root?: string): void {
  if (root === undefined) baselines.clear();
  else for (const kind of ["reminder", "contact"] as const) baselines.delete(baselineKey(kind, root));
}

/** What the watcher reads and follows; the desktop's own by default. */
export interface WatchSource {
  /** Whether the advisor is switched on for the root (read at every change). */
  enabled(root: string): boolean;
  /** The root's linked task lists. */
  lists(root: string): string[];
  /** Whether a background read of each kind is allowed (the user already consented). */
  access(): Promise<Record<WatchedKind, boolean>>;
  fetchList(listName: string): Promise<Reminder[]>;
  fetchContacts(): Promise<SignedContact[]>;
  /** Calls back on every reminders store change; answers the unsubscription. */
  onRemindersChanged(callback: () => void): () => void;
  /** Calls back when the window's contact list changed; answers the unsubscription. */
  onContactsChanged(callback: () => void): () => void;
}

/** Whether the desktop's consent already allows a background read (a watcher never asks). */
async function consentedAccess(): Promise<Record<WatchedKind, boolean>> {
  try {
    const c = (await invoke("privacy_consent_status", {})) as Record<string, unknown> | null;
    return { reminder: c?.reminders === "authorized", contact: c?.contacts === "authorized" };
  } catch {
    return { reminder: false, contact: false };
  }
}

/** Every contact with its birthday (the list's own entries leave it out). */
async function fetchSignedContacts(): Promise<SignedContact[]> {
  const raw = await invoke("contacts_list");
  const rows = raw && typeof raw === "object" && !Array.isArray(raw) && "contacts" in raw ? (raw as { contacts: unknown }).contacts : raw;
  if (!Array.isArray(rows)) throw new Error("contacts_list answered no list");
  return rows.map(readContact).filter((c): c is NonNullable<typeof c> => c !== null);
}

export function desktopWatchSource(parts: Pick<WatchSource, "enabled" | "lists" | "onContactsChanged">): WatchSource {
  return {
    ...parts,
    access: consentedAccess,
    fetchList: (name) => remindersClient.fetchByList(name),
    fetchContacts: fetchSignedContacts,
    onRemindersChanged: followRemindersChanged,
  };
}

/** Reads, compares and records one kind; one read at a time, a change during a read reads once more. */
function serialRefresh(read: () => Promise<void>): () => void {
  let busy = false;
  let again = false;
  const go = () => {
    if (busy) {
      again = true;
      return;
    }
    busy = true;
    again = false;
    void read()
      .catch(() => undefined)
      .finally(() => {
        busy = false;
        if (again) go();
      });
  };
  return go;
}

function record(root: string, kind: WatchedKind, changes: readonly WatchedChange[]): void {
  for (const c of changes) if (c.title.trim()) recordPendingChange(root, { kind, op: c.op, root, id: c.id, title: c.title });
}

/**
 * Follows the reminders and contacts for the workspace `root` (desktop only): an initial read
 * takes the baselines, each change reads again and records the differences. While the advisor is
 * off nothing is read and the baselines are forgotten. Answers the stop.
 */
export function startAdvisorWatch(root: string, source: WatchSource, desktop: boolean = isDesktop()): () => void {
  if (!desktop || !root) return () => {};
  let stopped = false;
  const allowed = async (kind: WatchedKind): Promise<boolean> => {
    if (stopped) return false;
    if (!source.enabled(root)) {
      forgetWatched(root);
      return false;
    }
    return (await source.access())[kind] && !stopped;
  };

  const reminders = serialRefresh(async () => {
    if (!(await allowed("reminder"))) return;
    const lists = [...new Set(source.lists(root).map((l) => l.trim()).filter(Boolean))];
    const read = await Promise.all(lists.map((l) => source.fetchList(l)));
    if (stopped) return;
    const seen = new Set<string>();
    const items = reduceReminders(read.flat().filter((r) => !seen.has(r.id) && seen.add(r.id)));
    record(root, "reminder", observeWatched("reminder", root, items, JSON.stringify(lists)));
  });
  const contacts = serialRefresh(async () => {
    if (!(await allowed("contact"))) return;
    const items = reduceContacts(await source.fetchContacts());
    if (stopped) return;
    record(root, "contact", observeWatched("contact", root, items));
  });

  const offReminders = source.onRemindersChanged(reminders);
  const offContacts = source.onContactsChanged(contacts);
  reminders();
  contacts();
  return () => {
    stopped = true;
    offReminders();
    offContacts();
  };
}
