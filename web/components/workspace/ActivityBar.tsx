"use client";

import type { ReactNode } from "react";

import { useI18n } from "@/lib/i18n";

export interface ActivityBarProps {
  /** Whether any view that covers the files is open (agent hub, graph, git, chat, to-do bar, contacts, mail, mind map). */
  viewOpen: boolean;
  /** Closes every such view. */
  onShowFiles(): void;
  sidebarCollapsed: boolean;
  onExpandSidebar(): void;
}

function Icon({ children }: { children: ReactNode }) {
  return (
    <svg viewBox="0 0 20 20" width="18" height="18" fill="none" stroke="currentColor" strokeWidth="1.5" aria-hidden="true">
      {children}
    </svg>
  );
}

/** The column of tool buttons on the window's left edge; it shows the buttons whose views exist. */
export function ActivityBar({ viewOpen, onShowFiles, sidebarCollapsed, onExpandSidebar }: ActivityBarProps) {
  const { t } = useI18n();
  return (
    <nav className="orv-activitybar" aria-label={t("activitybar.tools")}>
      <div className="orv-activitybar__group">
        <button
          type="button"
          className={`orv-activitybar__btn${viewOpen ? "" : " orv-activitybar__btn--active"}`}
          data-rail="files"
          title={t("workspace.rail.files")}
          aria-label={t("workspace.rail.files")}
          aria-pressed={!viewOpen}
          onClick={onShowFiles}
        >
          <Icon>
            <path d="M4 3.5h7l4 4v9H4z M11 3.5v4h4" strokeLinejoin="round" />
          </Icon>
        </button>
      </div>
      <div className="orv-activitybar__spacer" />
      <div className="orv-activitybar__group">
        {sidebarCollapsed && (
          <button
            type="button"
            className="orv-activitybar__btn"
            data-rail="sidebar"
            title={t("workspace.rail.openSidebar")}
            aria-label={t("workspace.rail.openSidebar")}
            onClick={onExpandSidebar}
          >
            <Icon>
              <rect x="3" y="4" width="14" height="12" rx="2" />
              <path d="M8 4v12" />
            </Icon>
          </button>
        )}
      </div>
    </nav>
  );
}
