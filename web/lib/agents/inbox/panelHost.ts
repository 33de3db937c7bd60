// What the inbox panel shows through other subsystems: the diagram view that draws Mermaid code
// (the file viewers' own, handed in by the AI services), and the translation of a card's
// structured diagram into a Mermaid flowchart for it.
import { useSyncExternalStore, type ComponentType } from "react";

import type { DiagramNode, InboxDiagram } from "./model";

export interface DiagramViewProps {
  code: string;
}

let view: ComponentType<DiagramViewProps> | null = null;
const listeners = new Set<() => void>();

/** Hands in the view that draws Mermaid code; answers the function that takes it back. */
export function provideInboxDiagramView(next: ComponentType<DiagramViewProps>): () => void {
  view = next;
  listeners.forEach((l) => l());
  return () => {
    if (view !== next) return;
    view = null;
    listeners.forEach((l) => l());
  };
}

const subscribe = (listener: () => void) => {
  listeners.add(listener);
  return () => void listeners.delete(listener);
};
const current = () => view;

/** The provided diagram view, or null (the panel then shows the diagram's code). */
export const useInboxDiagramView = (): ComponentType<DiagramViewProps> | null => useSyncExternalStore(subscribe, current, current);

/** A label as Mermaid reads it inside ["…"]: no quotes, brackets or line breaks that end the label early. */
function label(text: string): string {
  const s = text
    .replace(/\s+/g, " ")
    .trim()
    .replace(/"/g, "#quot;")
    .replace(/[<>]/g, (c) => (c === "<" ? "#lt;" : "#gt;"));
  return `"${s || "—"}"`;
}

const nodeText = (n: DiagramNode) => (n.detail ? `${n.label} · ${n.detail}` : n.label);

/** The Mermaid flowchart of a card's diagram. */
export function inboxDiagramMermaid(d: InboxDiagram): string {
  const lines: string[] = [];
  switch (d.type) {
    case "checklist":
      lines.push("flowchart TD", `  S[${label(nodeText(d.subject))}]`);
      d.items.forEach((it, i) => lines.push(`  S --> I${i}[${label(`☐ ${it.label}${it.note ? ` · ${it.note}` : ""}`)}]`));
      break;
    case "link-map":
      lines.push("flowchart LR", `  S[${label(nodeText(d.source))}]`);
      d.targets.forEach((t, i) => lines.push(`  S --- T${i}[${label(nodeText(t))}]`));
      break;
    case "timeline":
      lines.push("flowchart LR");
      d.items.forEach((it, i) => {
        lines.push(`  E${i}[${label(`${it.when} · ${it.label}`)}]`);
        if (it.proposed) lines.push(`  style E${i} stroke-dasharray: 4 3`);
        if (i > 0) lines.push(`  E${i - 1} --> E${i}`);
      });
      break;
    case "conflict":
      lines.push("flowchart TD", `  Q{${label(d.issue)}}`);
      d.sides.forEach((s, i) => lines.push(`  Q --- C${i}[${label(`${s.node.label}: ${s.claim}`)}]`));
      break;
    case "flow":
      lines.push("flowchart LR");
      d.steps.forEach((s, i) => {
        lines.push(`  F${i}[${label(nodeText(s))}]`);
        if (i > 0) lines.push(`  F${i - 1} --> F${i}`);
      });
      break;
  }
  return lines.join("\n");
}
