"use client";
// A card's diagram drawn as a Mermaid flowchart through the file viewers' diagram view; its code
// while no view is provided.
import { useMemo } from "react";

import { inboxDiagramMermaid, useInboxDiagramView, type InboxDiagram } from "@/lib/agents";
import { useI18n } from "@/lib/i18n";

export function DiagramView({ diagram }: { diagram: InboxDiagram }) {
  const { t } = useI18n();
  const View = useInboxDiagramView();
  const code = useMemo(() => inboxDiagramMermaid(diagram), [diagram]);
  return (
    <figure className="orv-inbox__diagram" aria-label={t("inbox.diagram.aria")} data-type={diagram.type}>
      {View ? <View code={code} /> : <pre className="orv-inbox__diagram-code">{code}</pre>}
    </figure>
  );
}
