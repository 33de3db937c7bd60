"use client";

import { useI18n } from "@/lib/i18n";
import { rectOf, sessionsMenu, workspaceSessions } from "@/lib/terminal";
import { useTabsState } from "@/lib/workspace";

import { useSessionRecords } from "./SessionsPopover";

/** The tab bar's count of this workspace's terminal sessions; it opens their popover below it. */
export function SessionsButton() {
  const { t } = useI18n();
  const { mainRoot } = useTabsState();
  const { count, running } = workspaceSessions(useSessionRecords(), mainRoot);
  return (
    <button
      type="button"
      className={`orv-tabsessions${running > 0 ? " orv-tabsessions--running" : ""}`}
      title={t("statusbar.sessions.openCount", { count })}
      aria-label={t("statusbar.sessions.aria", { count, running })}
      onClick={(e) => {
        if (sessionsMenu.get()) sessionsMenu.close();
        else sessionsMenu.open({ scope: "workspace", anchor: rectOf(e.currentTarget) });
      }}
    >
      <svg viewBox="0 0 20 20" width="14" height="14" fill="none" stroke="currentColor" strokeWidth="1.5" aria-hidden="true">
        <path d="M4 5.5l4 4-4 4M10 14.5h6" strokeLinecap="round" strokeLinejoin="round" />
      </svg>
      <span className="orv-tabsessions__count">{count}</span>
    </button>
  );
}
