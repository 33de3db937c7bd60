"use client";
// The agent inbox: header ("Inbox", or "AI Advising" inside the hub) with the re-analyse button,
// and the tabs Suggestions, Activity and Memory with their counts. Opening it marks the new cards
// seen; they keep their dot while it stays open.
import { useCallback, useEffect, useState } from "react";

import { hubHost, isWebAddress, useActivities, useInbox, useMasterMemory, type AnalyzeResult, type InboxSuggestion } from "@/lib/agents";
import { useI18n } from "@/lib/i18n";
import { openDocument, webPath } from "@/lib/workspace";

import { ActivityTab } from "./ActivityTab";
import { countLabel } from "./format";
import { MemoryTab } from "./MemoryTab";
import { SuggestionsTab } from "./SuggestionsTab";
import { TrendTab } from "../trend/TrendTab";
import { useTrendTab } from "../trend/useTrendTab";
import "./inbox.css";

export type InboxTab = "suggestions" | "trend" | "activity" | "memory";

export interface InboxPanelProps {
  /** The workspace's main root. */
  root: string;
  /** Shown inside the agent hub ("AI Advising"). */
  embedded?: boolean;
  /** Shows the hub's tasks (the link of a card whose work became a task). */
  onOpenTasks?: () => void;
  /** Opens an activity entry's link; by default a document of the workspace or a web page in a tab. */
  onOpenLink?: (href: string) => void;
}

const newOf = (list: readonly InboxSuggestion[]) => new Set(list.filter((s) => s.status === "new").map((s) => s.id));

function openHref(root: string, href: string): void {
  if (isWebAddress(href)) {
    if (/^https?:\/\//i.test(href)) openDocument({ root, relPath: webPath(href) });
    return;
  }
  openDocument({ root, relPath: href });
}

export function InboxPanel({ root, embedded = false, onOpenTasks, onOpenLink }: InboxPanelProps) {
  const { t } = useI18n();
  const inbox = useInbox(root);
  const activities = useActivities(root);
  const { stats } = useMasterMemory(root);
  const [tab, setTab] = useState<InboxTab>("suggestions");
  const [failed, setFailed] = useState("");
  const [notice, setNotice] = useState("");
  // the cards new at opening, before they are marked seen
  const [newIds, setNewIds] = useState<{ root: string; ids: ReadonlySet<string> }>(() => ({ root, ids: newOf(inbox.suggestions) }));
  const { analyze, markSeen, run, suggestions } = inbox;
  useEffect(() => {
    setNewIds((prev) => (prev.root === root ? prev : { root, ids: newOf(suggestions) }));
    markSeen();
    // once per root: the cards of a later change are not marked while the panel stays open
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [root, markSeen]);
  const reanalyse = useCallback(() => {
    setFailed("");
    setNotice("");
    run().catch((e: unknown) => setFailed(e instanceof Error ? e.message : String(e)));
  }, [run]);
  const analyseWorkspace = useCallback(() => {
    setFailed("");
    setNotice("");
    analyze()
      .then((r: AnalyzeResult) => {
        if (r.refused === "no-profile") hubHost()?.openSettings();
        else if (r.refused === "cli-desktop-only") setNotice(t("workspace.analyze.cliWebOnly"));
        else if (r.surfaced + r.applied === 0) setNotice(t("workspace.analyze.empty"));
      })
      .catch((e: unknown) => setFailed(e instanceof Error ? e.message : String(e)));
  }, [analyze, t]);
  const open = useCallback((href: string) => (onOpenLink ? onOpenLink(href) : openHref(root, href)), [onOpenLink, root]);
  const trend = useTrendTab(root, tab === "trend");
  const tabs: Array<{ id: InboxTab; label: string; count?: number; dot?: boolean }> = [
    { id: "suggestions", label: t("inbox.tab.suggestions"), count: inbox.pendingCount },
    ...(trend.shown ? [{ id: "trend" as const, label: t("inbox.tab.trend"), dot: trend.unread }] : []),
    { id: "activity", label: t("inbox.tab.activity"), count: activities.length },
    { id: "memory", label: t("inbox.tab.memory"), count: stats.total },
  ];
  return (
    <section className={`orv-inbox${embedded ? " orv-inbox--embedded" : ""}`} data-testid="inbox-panel">
      <header className="orv-inbox__header">
        <h3 title={t("inbox.titleTooltip")}>{embedded ? t("agentscreen.section.advising") : t("inbox.title")}</h3>
        <button type="button" className="orv-inbox__run" disabled={inbox.running} onClick={analyseWorkspace} data-testid="inbox-analyze-workspace">
          {t("inbox.analyze")}
        </button>
        <button type="button" className="orv-inbox__run" disabled={inbox.running} aria-busy={inbox.running} onClick={reanalyse}>
          {inbox.running ? t("inbox.analyzing") : t("inbox.reanalyze")}
        </button>
      </header>
      {notice && (
        <p className="orv-inbox__outcome" role="status">
          {notice}
        </p>
      )}
      {failed && (
        <p className="orv-inbox__outcome orv-inbox__outcome--error" role="alert">
          {failed}
        </p>
      )}
      <div className="orv-inbox__tabs" role="tablist" aria-label={t("inbox.tabs.aria")}>
        {tabs.map((x) => (
          <button
            key={x.id}
            type="button"
            role="tab"
            id={`orv-inbox-tab-${x.id}`}
            aria-selected={tab === x.id}
            title={x.id === "memory" ? t("inbox.tab.memoryTooltip") : x.id === "trend" ? t("inbox.tab.trendTooltip") : undefined}
            onClick={() => setTab(x.id)}
          >
            {x.label} {x.count !== undefined && <span className="orv-inbox__count">{countLabel(x.count)}</span>}
            {x.dot && <span className="orv-inbox__dotmark" role="img" aria-label={t("inbox.suggestion.new")} />}
          </button>
        ))}
      </div>
      <div className="orv-inbox__body" role="tabpanel" aria-labelledby={`orv-inbox-tab-${tab}`}>
        {tab === "suggestions" && (
          <SuggestionsTab
            inbox={inbox}
            newIds={newIds.root === root ? newIds.ids : new Set()}
            onOpenTasks={onOpenTasks}
            onShowActivity={() => setTab("activity")}
          />
        )}
        {tab === "activity" && <ActivityTab root={root} onOpenLink={open} />}
        {tab === "memory" && <MemoryTab root={root} />}
        {tab === "trend" && trend.shown && <TrendTab root={root} onOpenLink={open} />}
      </div>
    </section>
  );
}
