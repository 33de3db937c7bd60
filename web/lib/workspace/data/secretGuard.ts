// The generic note save must never write plaintext under the secret marker: a note marked secret
// is saved only when its body holds a valid encrypted envelope (read by the note format's own parser).
import { isSecretMeta, parseEnvelope } from "../note/secretForm";

export { isSecretMeta };

export const SECRET_GENERIC_SAVE = "A secret note cannot be saved through the generic save path.";

/** Whether `body` holds a fenced "orvane-secret" block with a version-1 envelope. */
export function hasSecretEnvelope(body: string): boolean {
  return parseEnvelope(body) !== null;
}
