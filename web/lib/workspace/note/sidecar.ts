import { bodyHash } from "./hash";

/** The editor's block document, kept as an opaque JSON array. */
export type NoteBlocks = unknown[];

/** The sidecar's text: compact JSON with `blocks`, then `mdHash` of the body the blocks go with. */
export function serializeSidecar(blocks: readonly unknown[], markdownBody: string): string {
  return JSON.stringify({ blocks, mdHash: bodyHash(markdownBody) });
}

/**
 * The blocks of a sidecar when it was saved for this very body; null for a missing, unreadable or
 * stale sidecar, and for an empty block list.
 */
export function sidecarBlocks(sidecar: string | null | undefined, markdownBody: string): NoteBlocks | null {
  if (sidecar == null) return null;
  let parsed: unknown;
  try {
    parsed = JSON.parse(sidecar);
  } catch {
    return null;
  }
  if (typeof parsed !== "object" || parsed === null) return null;
  const { blocks, mdHash } = parsed as { blocks?: unknown; mdHash?: unknown };
  if (mdHash !== bodyHash(markdownBody) || !Array.isArray(blocks) || blocks.length === 0) return null;
  return blocks;
}
