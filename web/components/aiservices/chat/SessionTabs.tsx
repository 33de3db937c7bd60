"use client";
// The host's sessions as tabs (scope icon, label, status mark, close), the new-session button
// and the scope bar of the active one.
import type { ChatSession } from "@/lib/ai";
import { useI18n } from "@/lib/i18n";

const SCOPE_ICON = { doc: "📄", folder: "📁", agents: "✦", workspace: "✦" } as const;
const statusMark = (s: ChatSession) =>
  s.status === "running" ? "⏳" : s.status === "awaiting" || s.status === "error" ? "⚠" : s.status === "done" ? "✓" : "";

export interface SessionTabsProps {
  sessions: readonly ChatSession[];
  activeId: string | null;
  onSelect(id: string): void;
  onClose(id: string): void;
  onNew(): void;
}

export function SessionTabs({ sessions, activeId, onSelect, onClose, onNew }: SessionTabsProps) {
  const { t } = useI18n();
  const active = sessions.find((s) => s.id === activeId);
  return (
    <>
      <div className="orv-chat__tabs" role="tablist" aria-label={t("chat.session.list")}>
        {sessions.map((s) => (
          <div key={s.id} className={s.id === activeId ? "orv-chat__tab orv-chat__tab--active" : "orv-chat__tab"} role="tab" aria-selected={s.id === activeId} data-status={s.status}>
            <button type="button" className="orv-chat__tabMain" onClick={() => onSelect(s.id)} title={s.scope.label}>
              <span aria-hidden="true">{SCOPE_ICON[s.scope.kind]}</span> <span className="orv-chat__tabLabel">{s.scope.label}</span>{" "}
              <span className="orv-chat__tabStatus" aria-hidden="true">
                {statusMark(s)}
              </span>
            </button>
            <button type="button" className="orv-chat__tabClose" aria-label={t("chat.session.close")} title={t("chat.session.close")} onClick={() => onClose(s.id)}>
              ×
            </button>
          </div>
        ))}
        <button type="button" className="orv-chat__tabNew" aria-label={t("chat.session.new")} title={t("chat.session.new")} onClick={onNew}>
          +
        </button>
      </div>
      {active ? (
        <div className="orv-chat__scope">
          {t("chat.scope.context")}: <span className="orv-chat__scopeLabel">{active.scope.label}</span>
        </div>
      ) : null}
    </>
  );
}
