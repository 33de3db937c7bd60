// The file form of a secret note: the front matter marked with `secret`, and a body made of a
// notice and one fenced "orvane-secret" block holding the envelope as compact JSON; and the seal
// by which the frame knows secret notes (`registerNoteSeal`). The cryptography that fills the
// envelope is in envelope.ts.
import type { NoteMeta, NoteSeal } from "@/lib/workspace";

export const SECRET_NOTICE = "> 🔒 This note is a orvane secret note. Its contents are encrypted.";
export const SECRET_FENCE = "orvane-secret";
export const SECRET_MARK = "v1";

export interface KeySlot {
  iv: string;
  wrapped: string;
}

export interface PasskeySlot extends KeySlot {
  credentialId: string;
  prfSalt: string;
  transports?: string[];
}

export interface SecretEnvelope {
  v: 1;
  kdf: { algo: string; iterations: number; salt: string };
  password: KeySlot;
  data: { iv: string; ciphertext: string };
  passkey?: PasskeySlot;
}

const BLOCK = /```orvane-secret[ \t]*\r?\n([\s\S]*?)\r?\n```/;

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

/** The envelope of the body's first "orvane-secret" block, or null when there is no valid one. */
export function parseEnvelope(body: string): SecretEnvelope | null {
  const m = BLOCK.exec(body);
  if (!m) return null;
  try {
    const env = JSON.parse(m[1]) as unknown;
    if (isObject(env) && env.v === 1 && isObject(env.kdf) && isObject(env.password) && isObject(env.data)) return env as unknown as SecretEnvelope;
  } catch {
    // not JSON
  }
  return null;
}

/** The body of a secret note: the notice, an empty line and the envelope's fenced block. */
export function renderEnvelope(envelope: SecretEnvelope): string {
  const { v, kdf, password, data, passkey } = envelope;
  const ordered = { v, kdf, password, data, ...(passkey ? { passkey } : {}) };
  return `${SECRET_NOTICE}\n\n\`\`\`${SECRET_FENCE}\n${JSON.stringify(ordered)}\n\`\`\`\n`;
}

/** Whether parsed front matter marks a secret note (a non-empty text under `secret`). */
export const isSecretFrontMatter = (data: Readonly<Record<string, unknown>>): boolean => typeof data.secret === "string" && data.secret !== "";

/** A note is secret when its meta carries a non-empty text under `secret`. */
export function isSecretMeta(meta: Pick<NoteMeta, "extra">): boolean {
  return isSecretFrontMatter(meta.extra ?? {});
}

/** Whether `body` holds a fenced "orvane-secret" block with a version-1 envelope. */
export function hasSecretEnvelope(body: string): boolean {
  return parseEnvelope(body) !== null;
}

export const SECRET_GENERIC_SAVE = "A secret note cannot be saved through the generic save path.";

/** The seal of secret notes, which the frame honours once registered. */
export const SECRET_SEAL: NoteSeal = { key: "secret", holdsSealedBody: hasSecretEnvelope, genericSaveRefusal: SECRET_GENERIC_SAVE };

export function markSecret<M extends Pick<NoteMeta, "extra">>(meta: M): M {
  return { ...meta, extra: { ...(meta.extra ?? {}), secret: SECRET_MARK } };
}

export function unmarkSecret<M extends Pick<NoteMeta, "extra">>(meta: M): M {
  const { extra, ...rest } = meta;
  if (!extra) return { ...rest } as M;
  const { secret: _gone, ...others } = extra;
  return (Object.keys(others).length > 0 ? { ...rest, extra: others } : { ...rest }) as M;
}
