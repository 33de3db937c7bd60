// The link digest for the views: the stored list, the run's state, and its operations over the
// workspace's chosen AI profile.
import { useCallback, useMemo, useSyncExternalStore } from "react";

import { subscribeStoreChange } from "@/lib/client";

import { inboxHost } from "../inbox/host";
import { coerceLinkDigest, type LinkDigest } from "./model";
import {
  DIGEST_APPLIED,
  DIGEST_CHANGED,
  analyzeOne,
  analyzingIds,
  cancelOne,
  clearDigest,
  digestKey,
  digestProgress,
  digestRunVersion,
  digestRunning,
  removeLink,
  runDigest,
  stopDigest,
  subscribeDigestRun,
  type AnalyzeOneOutcome,
  type DigestResult,
} from "./run";

const settingsOf = async (root: string) =>
  (await inboxHost()
    ?.callSettings(root)
    .catch(() => null)) ?? null;

/** Runs a collection of `root` with its chosen profile. */
export async function collectLinks(root: string): Promise<DigestResult | null> {
  return runDigest(root, { settings: await settingsOf(root) });
}

/** Analyses one link of `root` with its chosen profile. */
export async function analyzeLinkNow(root: string, id: string): Promise<AnalyzeOneOutcome> {
  return analyzeOne(root, id, { settings: await settingsOf(root) });
}

const EMPTY: LinkDigest = { links: [], lastScanAt: null };
let cache: { root: string; text: string | null; value: LinkDigest } | null = null;

function readCached(root: string): LinkDigest {
  if (!root) return EMPTY;
  let text: string | null = null;
  try {
    text = localStorage.getItem(digestKey(root));
  } catch {
    return EMPTY;
  }
  if (cache && cache.root === root && cache.text === text) return cache.value;
  let parsed: unknown = null;
  try {
    parsed = text ? JSON.parse(text) : null;
  } catch {
    parsed = null;
  }
  cache = { root, text, value: coerceLinkDigest(parsed) };
  return cache.value;
}

/** The progress of the running collection of `root`, for the background chip. */
export function useDigestProgress(root: string) {
  useSyncExternalStore(subscribeDigestRun, digestRunVersion, () => 0);
  return root ? digestProgress(root) : null;
}

export function useLinkDigest(root: string) {
  const subscribe = useCallback(
    (l: () => void) => {
      const offs = [subscribeStoreChange(DIGEST_CHANGED, root, l), subscribeStoreChange(DIGEST_APPLIED, root, l), subscribeDigestRun(l)];
      return () => offs.forEach((o) => o());
    },
    [root],
  );
  const digest = useSyncExternalStore(
    subscribe,
    () => readCached(root),
    () => EMPTY,
  );
  const version = useSyncExternalStore(subscribeDigestRun, digestRunVersion, () => 0);
  return useMemo(
    () => ({
      digest,
      links: digest.links,
      lastScanAt: digest.lastScanAt,
      running: digestRunning(root),
      progress: digestProgress(root),
      analyzingIds: analyzingIds(root),
      run: () => collectLinks(root),
      analyzeOne: (id: string) => analyzeLinkNow(root, id),
      stop: () => stopDigest(root),
      cancelOne: (id: string) => cancelOne(root, id),
      removeLink: (id: string) => removeLink(root, id),
      clear: () => clearDigest(root),
    }),
    // the run's state is read anew with each version
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [digest, root, version],
  );
}
