// The generic note save must never write plaintext under the secret marker: a note marked secret
// is saved only when its body holds a valid encrypted envelope.
import type { NoteMeta } from "../note";

export const SECRET_GENERIC_SAVE = "A secret note cannot be saved through the generic save path.";

const ENVELOPE_BLOCK = /```orvane-secret[ \t]*\r?\n([\s\S]*?)\r?\n```/;

/** A note is secret when its meta carries a non-empty text under `secret`. */
export function isSecretMeta(meta: Pick<NoteMeta, "extra">): boolean {
  const v = meta.extra?.secret;
  return typeof v === "string" && v !== "";
}

function isObject(v: unknown): boolean {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

/** Whether `body` holds a fenced "orvane-secret" block with a version-1 envelope. */
export function hasSecretEnvelope(body: string): boolean {
  const m = ENVELOPE_BLOCK.exec(body);
  if (!m) return false;
  try {
    const env = JSON.parse(m[1]) as Record<string, unknown>;
    return isObject(env) && env.v === 1 && isObject(env.kdf) && isObject(env.password) && isObject(env.data);
  } catch {
    return false;
  }
}
