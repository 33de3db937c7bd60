// Texts about notes whose wiki links count as the notes' own (a comment on a note, say), each
// kind told by the subsystem that keeps them. The link index takes their links when it is read;
// a source whose texts change patches the indexes held meanwhile itself (`addTextLinks`).
import { addTextLinks, type LinkIndex, type NoteText } from "../linkIndex";
import { createRegistry } from "./registry";

export interface LinkTextSource {
  /** The source's id, which its links carry as `via`. */
  id: string;
  /** Its texts about the notes of `root`. */
  textsOf(root: string): readonly NoteText[];
}

export const linkTextSources = createRegistry<LinkTextSource>();

export function registerLinkTextSource(source: LinkTextSource): () => void {
  return linkTextSources.register(source);
}

/** `index` (of `root`) with the links of every registered source's texts; the same index when none adds one. */
export function withLinkTexts(index: LinkIndex, root: string): LinkIndex {
  let out = index;
  for (const source of linkTextSources.list()) {
    let texts: readonly NoteText[];
    try {
      texts = source.textsOf(root);
    } catch {
      continue; // a source that cannot be read adds nothing
    }
    out = addTextLinks(out, texts, source.id);
  }
  return out;
}
