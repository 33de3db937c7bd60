// The outbox of agent activities for Discord, one per workspace in this device's storage: each
// activity is delivered once, through the listened bot channel or else the webhook, and a failed
// delivery waits longer after each failure (up to an hour) before it is tried again.
import { changedEvent, jsonStorage, subscribeStoreChange, writeTolerant } from "@/lib/client";
import { postWebhook } from "@/lib/settings";

import { sendToChannel } from "./client";
import { formatActivity, type DiscordActivity } from "./format";

export const OUTBOX_MAX = 300;
export const outboxKey = (root: string) => `orvane:discord-activity-outbox:${root}`;

export type DeliveryStatus = "pending" | "sending" | "sent" | "failed";

export interface DiscordDelivery {
  activity: DiscordActivity;
  status: DeliveryStatus;
  attempts: number;
  updatedAt: number;
  nextAttemptAt?: number;
}

const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

function readDelivery(raw: unknown): DiscordDelivery | null {
  if (!raw || typeof raw !== "object") return null;
  const o = raw as Record<string, unknown>;
  const a = o.activity as Record<string, unknown> | null;
  if (!a || typeof a !== "object" || typeof a.id !== "string" || a.id === "") return null;
  const status: DeliveryStatus = o.status === "sent" || o.status === "failed" ? o.status : "pending";
  const d: DiscordDelivery = {
    activity: a as unknown as DiscordActivity,
    status,
    attempts: finite(o.attempts) ? Math.max(0, Math.floor(o.attempts)) : 0,
    updatedAt: finite(o.updatedAt) ? o.updatedAt : 0,
  };
  if (finite(o.nextAttemptAt) && o.nextAttemptAt !== 0) d.nextAttemptAt = o.nextAttemptAt;
  return d;
}

/** The outbox as stored; unreadable parts read as nothing, one delivery per activity id. */
export function readOutbox(root: string): DiscordDelivery[] {
  const raw = jsonStorage.get<unknown>(outboxKey(root));
  const list =
    raw && typeof raw === "object" && Array.isArray((raw as { deliveries?: unknown }).deliveries)
      ? (raw as { deliveries: unknown[] }).deliveries
      : [];
  const out: DiscordDelivery[] = [];
  const at = new Map<string, number>();
  for (const item of list) {
    const d = readDelivery(item);
    if (!d) continue;
    const i = at.get(d.activity.id);
    if (i === undefined) at.set(d.activity.id, out.push(d) - 1);
    else out[i] = d;
  }
  return out;
}

export function writeOutbox(root: string, deliveries: readonly DiscordDelivery[]): void {
  try {
    writeTolerant(outboxKey(root), JSON.stringify({ version: 1, deliveries: deliveries.slice(-OUTBOX_MAX) }));
  } catch {
    // a full storage loses this write; the activity is not the worse for it
  }
}

/** Queues an activity once (whether or not a road to Discord is configured); never throws. */
export function enqueueActivity(root: string, activity: DiscordActivity, now = Date.now()): void {
  try {
    if (!root || !activity || typeof activity.id !== "string" || !activity.id) return;
    const deliveries = readOutbox(root);
    if (deliveries.some((d) => d.activity.id === activity.id)) return;
    const a: DiscordActivity = {
      id: activity.id,
      at: activity.at,
      kind: activity.kind,
      agentName: activity.agentName,
      title: activity.title,
      detail: activity.detail,
      href: activity.href,
      hrefLabel: activity.hrefLabel,
      resultDocs: activity.resultDocs,
    };
    writeOutbox(root, [...deliveries, { activity: a, status: "pending", attempts: 0, updatedAt: now }]);
  } catch {
    // the relay never fails the activity log
  }
}

/** The wait after a failure: 30 s × 2^attempts (attempts counted up to 7), at most an hour. */
export function retryDelay(attempts: number): number {
  return Math.min(3_600_000, 30_000 * 2 ** Math.min(attempts, 7));
}

export interface OutboxPaths {
  webhookEnabled: boolean;
  webhookUrl: string;
  channelEnabled: boolean;
  channelId: string;
}

export interface PassDeps {
  send(channelId: string, text: string): Promise<boolean>;
  post(url: string, text: string): Promise<boolean>;
  now(): number;
  /** False once the outbox was ended; the pass then stops. */
  live(): boolean;
}

const defaultPass = (): PassDeps => ({ send: sendToChannel, post: (url, text) => postWebhook(url, text), now: Date.now, live: () => true });

function update(root: string, id: string, change: (d: DiscordDelivery) => DiscordDelivery): void {
  writeOutbox(
    root,
    readOutbox(root).map((d) => (d.activity.id === id ? change(d) : d)),
  );
}

/** Delivers the due deliveries one by one, oldest activity first. */
export async function deliverDue(root: string, name: string, paths: OutboxPaths, overrides: Partial<PassDeps> = {}): Promise<void> {
  const deps = { ...defaultPass(), ...overrides };
  const now = deps.now();
  const due = readOutbox(root)
    .filter((d) => d.status !== "sent" && d.status !== "sending" && (d.nextAttemptAt ?? 0) <= now)
    .sort((a, b) =>
      String(a.activity.at ?? "") < String(b.activity.at ?? "") ? -1 : String(a.activity.at ?? "") > String(b.activity.at ?? "") ? 1 : 0,
    );
  for (const d of due) {
    if (!deps.live()) return;
    const id = d.activity.id;
    const attempts = d.attempts + 1;
    update(root, id, (x) => ({ ...x, status: "sending", attempts, updatedAt: deps.now() }));
    const text = formatActivity(name, d.activity);
    let sent = false;
    if (paths.channelEnabled && paths.channelId.trim()) sent = await deps.send(paths.channelId, text).catch(() => false);
    if (!sent && paths.webhookEnabled && paths.webhookUrl.trim()) sent = await deps.post(paths.webhookUrl, text).catch(() => false);
    const at = deps.now();
    update(root, id, (x) => {
      const { nextAttemptAt: _, ...rest } = x;
      return sent
        ? { ...rest, status: "sent", attempts, updatedAt: at }
        : { ...rest, status: "failed", attempts, updatedAt: at, nextAttemptAt: at + retryDelay(attempts) };
    });
  }
}

export const PASS_INTERVAL_MS = 30_000;
export const ACTIVITY_CHANGED = changedEvent("agent-activity");

/**
 * Runs the main workspace's outbox: a pass at once, on every change of its activity log, every
 * 30 s and when the window comes online or gets the focus; one pass at a time, none offline.
 * Answers the function that ends it.
 */
export function startOutbox(root: string, name: string, paths: OutboxPaths, overrides: Partial<PassDeps> = {}): () => void {
  const usable = (paths.channelEnabled && paths.channelId.trim() !== "") || (paths.webhookEnabled && paths.webhookUrl.trim() !== "");
  if (!root || !usable) return () => {};
  let ended = false;
  let running = false;
  const pass = () => {
    if (ended || running || (typeof navigator !== "undefined" && navigator.onLine === false)) return;
    running = true;
    void deliverDue(root, name, paths, { ...overrides, live: () => !ended })
      .catch(() => undefined)
      .finally(() => (running = false));
  };
  pass();
  const off = subscribeStoreChange(ACTIVITY_CHANGED, root, pass);
  const timer = setInterval(pass, PASS_INTERVAL_MS);
  window.addEventListener("online", pass);
  window.addEventListener("focus", pass);
  return () => {
    ended = true;
    off();
    clearInterval(timer);
    window.removeEventListener("online", pass);
    window.removeEventListener("focus", pass);
  };
}
