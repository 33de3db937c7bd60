"use client";
// What opening a card shows: its preview (purpose, targets, outputs), the brief (what, who, with
// whom, items), the evidence, the routing, the diagram the model is asked for on opening, and the
// result of its action.
import { useEffect, useState } from "react";

import { routingLabel, type InboxSuggestion } from "@/lib/agents";
import { useI18n } from "@/lib/i18n";

import type { CardOutcome } from "./outcome";
import { OutcomeLine } from "./OutcomeLine";

export interface CardDetailsProps {
  suggestion: InboxSuggestion;
  enrich: (id: string) => Promise<boolean>;
  outcome: CardOutcome | null;
  onOpenTasks?: () => void;
  onShowActivity: () => void;
}

function Labelled({ label, children }: { label: string; children: React.ReactNode }) {
  return (
    <div className="orv-inbox__field">
      <span className="orv-inbox__field-label">{label}</span>
      <span className="orv-inbox__field-value">{children}</span>
    </div>
  );
}

const itemText = (i: { label: string; detail?: string }) => (i.detail ? `${i.label} — ${i.detail}` : i.label);

export function CardDetails({ suggestion: s, enrich, outcome, onOpenTasks, onShowActivity }: CardDetailsProps) {
  const { t } = useI18n();
  const [drawing, setDrawing] = useState(false);
  const { id } = s;
  // asked once when opened (the store never asks twice for a card)
  useEffect(() => {
    let live = true;
    setDrawing(true);
    enrich(id)
      .catch(() => false)
      .finally(() => live && setDrawing(false));
    return () => {
      live = false;
    };
  }, [enrich, id]);
  const routing = s.routing ? routingLabel(s.routing) : "";
  return (
    <div className="orv-inbox__details" data-testid="inbox-details">
      {s.preview && (
        <section className="orv-inbox__section" aria-label={t("inbox.preview.aria")}>
          {s.preview.purpose && <Labelled label={t("inbox.preview.purpose")}>{s.preview.purpose}</Labelled>}
          {s.preview.targets.length > 0 && <Labelled label={t("inbox.preview.target")}>{s.preview.targets.map(itemText).join(" · ")}</Labelled>}
          {s.preview.outputs.length > 0 && <Labelled label={t("inbox.preview.outputs")}>{s.preview.outputs.map(itemText).join(" · ")}</Labelled>}
        </section>
      )}
      {s.brief && (
        <section className="orv-inbox__section">
          <h4>{t("inbox.brief.title")}</h4>
          <Labelled label={t("inbox.brief.subject")}>{s.brief.subject}</Labelled>
          <Labelled label={t("inbox.brief.owner")}>{s.brief.owner}</Labelled>
          {s.brief.counterpart && <Labelled label={t("inbox.brief.counterpart")}>{s.brief.counterpart}</Labelled>}
          {s.brief.items.length > 0 && (
            <Labelled label={t("inbox.brief.items")}>
              <ul className="orv-inbox__list">
                {s.brief.items.map((it, i) => (
                  <li key={i}>{[it.label, it.subject, it.owner, it.counterpart].filter(Boolean).join(" · ")}</li>
                ))}
              </ul>
            </Labelled>
          )}
        </section>
      )}
      {s.sources && s.sources.length > 0 && (
        <section className="orv-inbox__section">
          <h4>{t("inbox.sources.title")}</h4>
          <ul className="orv-inbox__list">
            {s.sources.map((src, i) => (
              <li key={i} title={src.relPath}>
                {itemText(src)}
              </li>
            ))}
          </ul>
        </section>
      )}
      {routing && (
        <section className="orv-inbox__section">
          <Labelled label={t("inbox.routing.title")}>
            {routing}
            {s.routing?.reason ? ` — ${s.routing.reason}` : ""}
          </Labelled>
        </section>
      )}
      {drawing && !s.diagram && <p className="orv-inbox__hint">{t("inbox.diagram.loading")}</p>}
      {outcome && <OutcomeLine outcome={outcome} onOpenTasks={onOpenTasks} onShowActivity={onShowActivity} />}
    </div>
  );
}
