"use client";
// The collapsible archive of accepted and dismissed cards: restore, delete, empty.
import { useState } from "react";

import { kindLabel, type InboxSuggestion } from "@/lib/agents";
import { useI18n } from "@/lib/i18n";

export interface ArchiveListProps {
  archived: InboxSuggestion[];
  onRestore: (id: string) => void;
  onRemove: (id: string) => void;
  onClear: () => void;
}

export function ArchiveList({ archived, onRestore, onRemove, onClear }: ArchiveListProps) {
  const { t } = useI18n();
  const [open, setOpen] = useState(false);
  return (
    <section className="orv-inbox__archive" data-testid="inbox-archive">
      <button type="button" className="orv-inbox__archive-toggle" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
        {t("inbox.archive.toggle", { count: archived.length })}
      </button>
      {open &&
        (archived.length === 0 ? (
          <p className="orv-inbox__hint">{t("inbox.archive.empty")}</p>
        ) : (
          <>
            <ul className="orv-inbox__archive-list">
              {archived.map((s) => (
                <li key={s.id} data-testid="inbox-archived" data-id={s.id} data-status={s.status}>
                  <span className="orv-inbox__kind">{kindLabel(s.kind)}</span>
                  <span className="orv-inbox__archive-title">{s.title}</span>
                  <button type="button" onClick={() => onRestore(s.id)}>
                    {t("inbox.restore")}
                  </button>
                  <button type="button" onClick={() => onRemove(s.id)}>
                    {t("inbox.suggestion.delete")}
                  </button>
                </li>
              ))}
            </ul>
            <button type="button" className="orv-inbox__archive-clear" onClick={onClear}>
              {t("inbox.archive.clear")}
            </button>
          </>
        ))}
    </section>
  );
}
