// The seam through which the ontology's reasoning joins the writes that change its schema: the
// reasoning registers its refresh, and the type writes run it quietly after they land.

type Refresh = (root: string) => Promise<unknown>;

let refresh: Refresh | null = null;

/** Installs the refresh (null removes it). */
export function registerReasoningRefresh(fn: Refresh | null): void {
  refresh = fn;
}

/** Runs the registered refresh for `root`; its failure, and its absence, are ignored. */
export async function refreshReasoningQuietly(root: string): Promise<void> {
  try {
    await refresh?.(root);
  } catch {
    // The next change refreshes again.
  }
}
