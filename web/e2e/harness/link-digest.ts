// The link digest's scan phase in a page over the real bridge: the workspace's scan, then every
// note's links extracted and merged into one list, as a collection's first phase does.
import { mergeScan } from "@/lib/agents";
import { getWorkspaceApi } from "@/lib/workspace";

/** Times the scan phase of `root`; answers the milliseconds, the notes read and the links found. */
export async function scan(root: string): Promise<{ ms: number; scanMs: number; notes: number; links: number }> {
  const t0 = performance.now();
  const entries = await getWorkspaceApi(root).scan();
  const scanned = performance.now();
  const links = mergeScan([], entries, new Date());
  return { ms: performance.now() - t0, scanMs: scanned - t0, notes: entries.length, links: links.length };
}
