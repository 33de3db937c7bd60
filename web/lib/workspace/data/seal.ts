// Sealed notes: notes whose text a feature keeps in a form of its own (encrypted), marked by a
// non-empty text under the feature's front-matter key. The frame keeps a sealed note's body out of
// the link index, word counts and prints, never rewrites its links, and saves a note marked sealed
// through the generic save only when its body holds the sealed form. A feature registers its seal
// from its contributions; with none registered no note is sealed.
import type { NoteMeta } from "../note/codec";

export interface NoteSeal {
  /** The front-matter key whose non-empty text marks a note sealed. */
  key: string;
  /** Whether a body holds the sealed form. */
  holdsSealedBody: (body: string) => boolean;
  /** The error a generic save of a sealed note without the sealed form throws. */
  genericSaveRefusal: string;
}

const seals: NoteSeal[] = [];

/** Registers a seal; answers the function that takes it back. */
export function registerNoteSeal(seal: NoteSeal): () => void {
  seals.push(seal);
  return () => {
    const i = seals.indexOf(seal);
    if (i >= 0) seals.splice(i, 1);
  };
}

/** The seal whose key marks front matter `data`, or null. */
function sealOfData(data: Readonly<Record<string, unknown>>): NoteSeal | null {
  return seals.find((s) => typeof data[s.key] === "string" && data[s.key] !== "") ?? null;
}

/** Whether parsed front matter marks its note sealed. */
export function isSealedFrontMatter(data: Readonly<Record<string, unknown>>): boolean {
  return sealOfData(data) !== null;
}

/** Whether a note's meta marks it sealed. */
export function isSealedMeta(meta: Pick<NoteMeta, "extra">): boolean {
  return sealOfData(meta.extra ?? {}) !== null;
}

/** Whether a note of `meta` may be saved with `body` through the generic save; throws the seal's refusal if not. */
export function assertGenericSave(meta: Pick<NoteMeta, "extra">, body: string): void {
  const seal = sealOfData(meta.extra ?? {});
  if (seal && !seal.holdsSealedBody(body)) throw new Error(seal.genericSaveRefusal);
}
