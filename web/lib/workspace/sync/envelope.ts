// The one envelope shared by every `.orvane` file: a format version, the writer's time stamp,
// the writing device and the store's payload.
import { isDesktop } from "@/lib/client";
import { base64ToText } from "@/lib/workspace/api/base64";

/** The only format version this device reads and writes. */
export const ENVELOPE_VERSION = 1;

export type SyncDevice = "desktop" | "web";

/** Repairs or defaults a store's payload; it also receives the workspace root. */
export type Coerce<T = unknown> = (payload: unknown, root: string) => T;

export interface Envelope<T = unknown> {
  updatedAt: number;
  device?: string;
  payload: T;
  /** The stamp as written, when it lay more than a day ahead and `updatedAt` reads as now instead. */
  clampedFrom?: number;
}

/** How far ahead of this device's clock a stamp may lie; beyond it the writer's clock was wrong. */
export const STAMP_FUTURE_LIMIT_MS = 24 * 60 * 60 * 1000;

/**
 * A stamp later than now plus one day reads as now: a file stamped in the far future (a device
 * clock ahead, or a damaged file) would otherwise outrank every later write of every device.
 */
export function clampStamp(stamp: number, now: number = Date.now()): number {
  return stamp > now + STAMP_FUTURE_LIMIT_MS ? now : stamp;
}

function isObject(v: unknown): v is Record<string, unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

/** "desktop" inside the desktop shell, "web" in a browser. */
export function syncDevice(): SyncDevice {
  return isDesktop() ? "desktop" : "web";
}

/** Decodes standard Base64 as UTF-8 text (a leading byte-order mark is dropped). */
export function decodeBase64Text(base64: string): string {
  return base64ToText(base64);
}

/**
 * Reads an envelope: JSON object, `version` exactly 1 and a finite `updatedAt`; anything else
 * answers null (the file counts as absent). The payload under `member` goes through `coerce`.
 * An `updatedAt` more than a day ahead of now reads as now (`clampedFrom` keeps the written one).
 */
export function readEnvelope<T>(text: string, coerce: Coerce<T>, root: string, member = "data"): Envelope<T> | null {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return null;
  }
  if (!isObject(parsed)) return null;
  if (parsed.version !== ENVELOPE_VERSION) return null;
  const updatedAt = parsed.updatedAt;
  if (typeof updatedAt !== "number" || !Number.isFinite(updatedAt)) return null;
  const envelope: Envelope<T> = { updatedAt: clampStamp(updatedAt), payload: coerce(parsed[member], root) };
  if (typeof parsed.device === "string") envelope.device = parsed.device;
  if (envelope.updatedAt !== updatedAt) envelope.clampedFrom = updatedAt;
  return envelope;
}

/**
 * True when the text is an envelope of another format version: a JSON object whose `version`
 * is a number other than 1. Such a file belongs to a newer writer and is never overwritten.
 */
export function isOtherVersion(text: string): boolean {
  try {
    const parsed: unknown = JSON.parse(text);
    return isObject(parsed) && typeof parsed.version === "number" && parsed.version !== ENVELOPE_VERSION;
  } catch {
    return false;
  }
}

/** The file text of an envelope: members in order, 2-space indentation, one final newline. */
export function encodeEnvelope(updatedAt: number, payload: unknown, device: SyncDevice = syncDevice(), member = "data"): string {
  return encodeEnvelopeMembers(updatedAt, { [member]: payload }, device);
}

/** The same for files that carry their payload under several members (in the given order). */
export function encodeEnvelopeMembers(updatedAt: number, members: Record<string, unknown>, device: SyncDevice = syncDevice()): string {
  const envelope: Record<string, unknown> = { version: ENVELOPE_VERSION, updatedAt, device };
  for (const [name, value] of Object.entries(members)) envelope[name] = value ?? null;
  return `${JSON.stringify(envelope, null, 2)}\n`;
}

/** An envelope is newer than a stamp when its `updatedAt` is greater (no stamp counts as 0). */
export function isNewer(envelope: { updatedAt: number }, stamp: number | null): boolean {
  return envelope.updatedAt > (stamp ?? 0);
}
