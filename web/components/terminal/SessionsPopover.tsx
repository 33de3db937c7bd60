"use client";

import { useEffect, useSyncExternalStore } from "react";

import { useI18n } from "@/lib/i18n";
import {
  groupSessions,
  openNewTerminal,
  openSessionRecord,
  sessionRegistry,
  sessionRow,
  sessionsMenu,
  sessionsPopoverPlace,
  type SessionRecord,
} from "@/lib/terminal";
import { useTabsState } from "@/lib/workspace";

/** The registry's records, newest first, re-rendering on every change. */
export function useSessionRecords(): readonly SessionRecord[] {
  return useSyncExternalStore(sessionRegistry.subscribe, sessionRegistry.list, sessionRegistry.list);
}

function Row({ record, onPick }: { record: SessionRecord; onPick(r: SessionRecord): void }) {
  const { t } = useI18n();
  const row = sessionRow(record);
  return (
    <button type="button" role="menuitem" className="orv-agpop__row" data-session={record.id} onClick={() => onPick(record)}>
      <span className={`orv-agpop__dot${row.active ? " orv-agpop__dot--active" : ""}`} aria-hidden="true" />
      <span className="orv-agpop__kind">{row.provider ?? t("statusbar.sessions.shell")}</span>
      {row.split && <span className="orv-agpop__split">{t("statusbar.sessions.split")}</span>}
      <span className="orv-agpop__label" title={row.title}>
        {row.label}
      </span>
      <span className="orv-agpop__status">{t(row.statusKey)}</span>
    </button>
  );
}

/**
 * The open sessions, grouped by workspace: the tab bar's (this workspace's) below its button, the
 * rail's (every workspace's, with a new-terminal button) beside it. A row opens its tab.
 */
export function SessionsPopover() {
  const { t } = useI18n();
  const menu = useSyncExternalStore(sessionsMenu.subscribe, sessionsMenu.get, () => null);
  const records = useSessionRecords();
  const { mainRoot } = useTabsState();

  useEffect(() => {
    if (!menu) return;
    const onKey = (e: KeyboardEvent) => e.key === "Escape" && sessionsMenu.close();
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [menu]);

  if (!menu) return null;
  const shown = menu.scope === "all" ? records : sessionRegistry.ofWorkspace(mainRoot);
  const groups = groupSessions(shown);
  const place = sessionsPopoverPlace(menu.anchor, menu.scope === "all" ? "beside" : "below", { width: window.innerWidth, height: window.innerHeight });
  const pick = (r: SessionRecord) => {
    sessionsMenu.close();
    void openSessionRecord(r);
  };
  return (
    <>
      <div className="orv-agpop__backdrop" onMouseDown={sessionsMenu.close} />
      <div
        className="orv-agpop"
        role="menu"
        aria-label={t("statusbar.sessions.title")}
        data-scope={menu.scope}
        style={{ left: place.left, top: place.top, width: place.width }}
      >
        <div className="orv-agpop__head">
          <span>{t("statusbar.sessions.title")}</span>
          <span className="orv-agpop__count">{shown.length}</span>
        </div>
        <div className="orv-agpop__list" style={{ maxHeight: place.maxHeight }}>
          {shown.length === 0 && <div className="orv-agpop__empty">{t("statusbar.sessions.empty")}</div>}
          {groups.map((g) => (
            <div key={g.root} className="orv-agpop__group">
              <div className="orv-agpop__ghead">
                <span>{g.name || t("statusbar.sessions.unknownWorkspace")}</span>
                <span className="orv-agpop__count">{g.records.length}</span>
              </div>
              {g.records.map((r) => (
                <Row key={r.id} record={r} onPick={pick} />
              ))}
            </div>
          ))}
        </div>
        {menu.scope === "all" && (
          <button
            type="button"
            className="orv-agpop__new"
            onClick={() => {
              sessionsMenu.close();
              void openNewTerminal();
            }}
          >
            {t("workspace.rail.terminal")}
          </button>
        )}
      </div>
    </>
  );
}
