"use client";
// The island window's view: a black shape hanging from the top edge around the notch; collapsed
// a strip with the mark or the current activity and the agents' remaining usage, hovered a panel
// with the workspaces, reminders, activity and usage meters.
import { useQuery } from "@tanstack/react-query";
import { useEffect, useLayoutEffect, useRef, useState, type CSSProperties } from "react";

import { useProviderUsage } from "@/lib/ai";
import { isDesktop } from "@/lib/client";
import { brandText, discordFirst as firstIsDiscord, EMPTY_STATUS, isActive, longerWindow, progressOf } from "@/lib/island";
import { useIncompleteReminders } from "@/lib/reminders";
import { readConsents } from "@/lib/settings";

import { IslandBar } from "./IslandBar";
import { IslandPanel } from "./IslandPanel";
import { useExpansion, useIslandWindowSize } from "./useExpansion";
import { useDiscordChannels, useFetchIndicator, useIslandStatus, useNotch } from "./useIslandData";

import "./island.css";

export const REMINDERS_REFETCH_MS = 60_000;

/** The open reminders, read only once access to the task lists was granted (the island never asks). */
function useReminders() {
  const desktop = isDesktop();
  const consents = useQuery({ queryKey: ["reminders", "consent"], queryFn: readConsents, enabled: desktop, retry: false, refetchOnWindowFocus: false, refetchInterval: REMINDERS_REFETCH_MS });
  const granted = consents.data?.reminders === "authorized";
  const query = useIncompleteReminders(desktop && granted, REMINDERS_REFETCH_MS);
  const failed = !desktop || query.isError || consents.isError || (consents.data !== undefined && !granted);
  return { data: query.data, failed, loading: !failed && query.data === undefined };
}

/** A clock for the reset times, ticking each minute. */
function useMinuteClock(): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), 60_000);
    return () => clearInterval(timer);
  }, []);
  return now;
}

export function IslandWindow() {
  useLayoutEffect(() => {
    const html = document.documentElement;
    html.classList.remove("orv-island-boot");
    html.classList.add("orv-island-mode");
    document.body.classList.add("orv-island-mode");
    return () => {
      html.classList.remove("orv-island-mode");
      document.body.classList.remove("orv-island-mode");
    };
  }, []);
  const shape = useRef<HTMLDivElement>(null);
  const notch = useNotch();
  const status = useIslandStatus() ?? EMPTY_STATUS;
  const channels = useDiscordChannels();
  const fetch = useFetchIndicator();
  const { expanded, collapsing, enter, leave, collapse } = useExpansion(shape);
  const active = isActive(status);
  const discordFirst = firstIsDiscord(status);
  useIslandWindowSize(notch, { expanded, active, discordFirst }, shape);
  const claudeUsage = useProviderUsage("claude").usage;
  const codexUsage = useProviderUsage("codex").usage;
  const reminders = useReminders();
  const now = useMinuteClock();
  const brand = brandText();
  const claude = { usage: claudeUsage, busy: status.agentActivity.claude > 0 };
  const codex = { usage: codexUsage, busy: status.agentActivity.codex > 0, window: longerWindow(codexUsage) };
  const progress = progressOf(status);

  const classes = ["orv-island", expanded ? "orv-island--expanded" : "", collapsing ? "orv-island--collapsing" : "", active ? "orv-island--active" : "orv-island--idle", discordFirst ? "orv-island--discord" : ""];
  const vars = { "--orv-notch-h": `${notch.top}px`, "--orv-notch-w": `${notch.width + 40}px` } as CSSProperties;
  return (
    <div className={classes.filter(Boolean).join(" ")} style={vars} data-testid="island">
      <div ref={shape} className="orv-island__shape" onPointerEnter={enter} onPointerLeave={leave}>
        <IslandBar status={status} active={active} expanded={expanded} brand={brand} fetch={fetch} claude={claude} codex={codex} now={now} />
        {progress !== null && (
          <div className={progress === "indet" ? "orv-island__progress orv-island__progress--indet" : "orv-island__progress"}>
            <i style={progress === "indet" ? undefined : { width: `${progress}%` }} />
          </div>
        )}
        <IslandPanel status={status} active={active} brand={brand} channels={channels} reminders={reminders} claude={claude} codex={codex} now={now} onMinimize={collapse} />
      </div>
    </div>
  );
}
