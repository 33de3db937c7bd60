"use client";

import { type ReactNode, useEffect, useReducer } from "react";

import { useI18n } from "@/lib/i18n";
import { activityEntries, activityGroup, useRegistry, type ActivityEntry } from "@/lib/workspace/frame";
import { subscribeRailSettings } from "@/lib/workspace/store";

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

/** A registered entry's button. */
function EntryButton({ entry }: { entry: ActivityEntry }) {
  const { t } = useI18n();
  const active = entry.useActive?.() ?? false;
  const state = entry.useState?.();
  const { Icon: EntryIcon } = entry;
  const label = t(entry.labelKey);
  if (state?.hidden) return null;
  return (
    <button
      type="button"
      className={`orv-activitybar__btn${active ? " orv-activitybar__btn--active" : ""}${state?.mark ? ` orv-activitybar__btn--${state.mark}` : ""}`}
      data-rail={entry.id}
      title={(state?.titleKey ? t(state.titleKey) : label) + (state?.titleSuffix ?? "")}
      aria-label={label}
      aria-pressed={entry.useActive ? active : undefined}
      onClick={(e) => entry.run(e.currentTarget)}
    >
      <Icon>
        <EntryIcon />
      </Icon>
      {state?.badge != null && state.badge > 0 && (
        <span className="orv-activitybar__badge" data-badge={state.badge}>
          {state.badge > 99 ? "99+" : state.badge}
        </span>
      )}
      {state?.dot && <span className={`orv-activitybar__dot orv-activitybar__dot--${state.dot}`} data-dot={state.dot} aria-hidden="true" />}
    </button>
  );
}

/**
 * The column of tool buttons on the window's left edge: Files, the buttons the features
 * register (the arranged group in the stored order, without the hidden ones) and, while the
 * sidebar is folded away, the button that opens it.
 */
export function ActivityBar({ viewOpen, onShowFiles, sidebarCollapsed, onExpandSidebar }: ActivityBarProps) {
  const { t } = useI18n();
  const entries = useRegistry(activityEntries);
  // the arranged group follows the stored order and visibility as the settings change them
  const [, railChanged] = useReducer((n: number) => n + 1, 0);
  useEffect(() => subscribeRailSettings(railChanged), []);
  const buttons = (group: ActivityEntry["group"]) => activityGroup(entries, group).map((e) => <EntryButton key={e.id} entry={e} />);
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
        {buttons("top")}
      </div>
      {entries.some((e) => e.group === "rail") && <div className="orv-activitybar__group orv-activitybar__group--rail">{buttons("rail")}</div>}
      <div className="orv-activitybar__spacer" />
      <div className="orv-activitybar__group">
        {buttons("bottom")}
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
