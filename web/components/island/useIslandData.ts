// What the island reads on its own: the shell's metrics, the published status (once, then its
// events), the Discord relay's channels (every 3 s) and its fetch indicator.
import { useEffect, useRef, useState } from "react";

import { islandMetrics, islandStatus, onIslandStatus } from "@/lib/client";
import { discordStatusAll, onFetchState } from "@/lib/discord";
import { contentKey, FALLBACK_NOTCH, notchOf, readIslandStatus, type IslandStatus, type Notch } from "@/lib/island";

export const DISCORD_POLL_MS = 3_000;
export const FETCH_MIN_MS = 320;
export const FETCH_LEAVE_MS = 360;

/** The notch geometry: the fallback until (and unless) the metrics report a notch. */
export function useNotch(): Notch {
  const [notch, setNotch] = useState<Notch>(FALLBACK_NOTCH);
  useEffect(() => {
    let live = true;
    void islandMetrics().then((m) => live && setNotch(notchOf(m)));
    return () => {
      live = false;
    };
  }, []);
  return notch;
}

/** The latest status; a new one replaces it only when it differs in more than `updatedAt`. */
export function useIslandStatus(): IslandStatus | null {
  const [status, setStatus] = useState<IslandStatus | null>(null);
  useEffect(() => {
    let live = true;
    const take = (next: IslandStatus) => setStatus((prev) => (prev && contentKey(prev) === contentKey(next) ? prev : next));
    void islandStatus(readIslandStatus).then((s) => live && s && take(s));
    const off = onIslandStatus(readIslandStatus, (s) => live && take(s));
    return () => {
      live = false;
      off();
    };
  }, []);
  return status;
}

/** The ids of the relay's running channels, polled now and every 3 s; a failed poll gives none. */
export function useDiscordChannels(): string[] {
  const [ids, setIds] = useState<string[]>([]);
  useEffect(() => {
    let live = true;
    const poll = () =>
      discordStatusAll().then(
        (list) => {
          if (!live) return;
          const next = list.filter((c) => c.running).map((c) => c.channelId);
          setIds((prev) => (prev.join("\n") === next.join("\n") ? prev : next));
        },
        () => live && setIds((prev) => (prev.length ? [] : prev)),
      );
    void poll();
    const timer = setInterval(poll, DISCORD_POLL_MS);
    return () => {
      live = false;
      clearInterval(timer);
    };
  }, []);
  return ids;
}

export type FetchIndicator = "fetching" | "leaving" | null;

/** The relay's fetch indicator: on while a channel fetches, shown at least 320 ms, then leaving for 360 ms. */
export function useFetchIndicator(): FetchIndicator {
  const [state, setState] = useState<FetchIndicator>(null);
  const fetching = useRef(new Set<string>());
  const startedAt = useRef(0);
  const timers = useRef<ReturnType<typeof setTimeout>[]>([]);
  useEffect(() => {
    let live = true;
    const cancel = () => {
      timers.current.forEach(clearTimeout);
      timers.current = [];
    };
    const later = (fn: () => void, ms: number) => timers.current.push(setTimeout(fn, ms));
    let off: (() => void) | null = null;
    void onFetchState(({ channelId, fetching: on }) => {
      const set = fetching.current;
      if (on) {
        if (set.size === 0) startedAt.current = Date.now();
        set.add(channelId);
        cancel();
        setState("fetching");
        return;
      }
      if (!set.delete(channelId) || set.size > 0) return;
      cancel();
      later(
        () => {
          setState("leaving");
          later(() => setState(null), FETCH_LEAVE_MS);
        },
        Math.max(0, FETCH_MIN_MS - (Date.now() - startedAt.current)),
      );
    }).then((unlisten) => {
      if (live) off = unlisten;
      else void unlisten();
    });
    return () => {
      live = false;
      cancel();
      off?.();
    };
  }, []);
  return state;
}
