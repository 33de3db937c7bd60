"use client";
// "Link related items": the suggestions for a topic with check boxes (all checked) and their
// reasons, and an "Enrich this node" row with the proposed memo and due date; Apply links the
// checked refs and writes the enrichment when it is checked.
import { useState } from "react";

import { useI18n } from "@/lib/i18n";
import { changeTopic, type SuggestResult, type Topic, type TopicFields, type TopicRef } from "@/lib/mindmap";

import { MindmapDialog } from "./MindmapDialog";
import { refLabel } from "./MindmapTopic";
import type { MindmapEditorModel } from "./useMindmapEditor";

function applied(t: Topic, refs: TopicRef[], enrich: SuggestResult["enrichment"] | null): TopicFields | null {
  const fields: TopicFields = {};
  if (refs.length > 0) fields.refs = [...(t.refs ?? []), ...refs];
  if (enrich?.note) fields.note = enrich.note;
  if (enrich?.dueDate) fields.dueDate = enrich.dueDate;
  return Object.keys(fields).length > 0 ? fields : null;
}

export function SuggestDialog({
  model: m,
  topicId,
  result,
  onClose,
}: {
  model: MindmapEditorModel;
  topicId: string;
  result: SuggestResult | null;
  onClose(): void;
}) {
  const { t } = useI18n();
  const [off, setOff] = useState<ReadonlySet<number>>(new Set());
  const enrichment = result?.enrichment;
  const [enrich, setEnrich] = useState(true);
  const toggle = (i: number) => setOff((s) => (s.has(i) ? new Set([...s].filter((x) => x !== i)) : new Set([...s, i])));
  const apply = () => {
    if (result) {
      const refs = result.suggestions.filter((_, i) => !off.has(i)).map((s) => s.ref);
      m.changeRoot((r) => changeTopic(r, topicId, (x) => applied(x, refs, enrich ? enrichment : null)));
    }
    onClose();
  };
  const empty = result && result.suggestions.length === 0 && !enrichment;
  return (
    <MindmapDialog title={t("file.mindmap.suggest.title")} className="orv-mm__suggest-dialog" onEscape={onClose} onOverlay={onClose}>
      {!result && <div className="orv-mm__muted">{t("file.mindmap.suggest.searching")}</div>}
      {empty && <div className="orv-mm__muted">{t("file.mindmap.suggest.none")}</div>}
      {result && !empty && (
        <ul className="orv-mm__comment-list">
          {result.suggestions.map((s, i) => (
            <li key={i}>
              <label>
                <input type="checkbox" checked={!off.has(i)} onChange={() => toggle(i)} /> {s.label || refLabel(s.ref)}
              </label>
              {s.reason && <div className="orv-mm__muted">{s.reason}</div>}
            </li>
          ))}
          {enrichment && (
            <li>
              <label>
                <input type="checkbox" checked={enrich} onChange={() => setEnrich((e) => !e)} /> {t("file.mindmap.suggest.enrichLabel")}
              </label>
              {enrichment.note && <div className="orv-mm__muted">{enrichment.note}</div>}
              {enrichment.dueDate && <div className="orv-mm__muted">{enrichment.dueDate}</div>}
            </li>
          )}
        </ul>
      )}
      <div className="orv-mm__dialog-actions">
        <span className="orv-mm__gap" />
        <button type="button" onClick={onClose}>
          {t("file.mindmap.suggest.cancel")}
        </button>
        {result && !empty && (
          <button type="button" className="orv-mm__primary" onClick={apply}>
            {t("file.mindmap.suggest.apply")}
          </button>
        )}
      </div>
    </MindmapDialog>
  );
}
