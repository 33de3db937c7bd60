import type { CSSProperties, KeyboardEvent } from "react";

import { isOutsideAddress } from "@/lib/client";
import { useI18n } from "@/lib/i18n";
import { type CanvasNode, canvasColor } from "@/lib/viewers";

const place = (n: CanvasNode): CSSProperties => ({ left: n.x, top: n.y, width: n.width, height: n.height });

/** A group: a tinted box behind everything, with its label. */
export function CanvasGroupBox({ node }: { node: CanvasNode }) {
  const color = canvasColor(node.color ?? node.background);
  const style: CSSProperties = { ...place(node), ...(color ? { borderColor: color, background: `${color}14` } : {}) };
  return (
    <div className="orv-cnode orv-cnode--group" data-node-id={node.id} style={style}>
      {typeof node.label === "string" && node.label !== "" && <div className="orv-cnode__glabel">{node.label}</div>}
    </div>
  );
}

export interface CanvasNodeBoxProps {
  node: CanvasNode;
  selected: boolean;
  /** The draft when this node's text is being edited. */
  draft: string | null;
  onEdit(): void;
  onDraft(text: string): void;
  onDraftDone(): void;
  onDraftKeyDown(e: KeyboardEvent<HTMLTextAreaElement>): void;
}

/** Any node but a group: its box, colour bar and what its type shows. */
export function CanvasNodeBox({ node, selected, draft, onEdit, onDraft, onDraftDone, onDraftKeyDown }: CanvasNodeBoxProps) {
  const color = canvasColor(node.color);
  const type = node.type.replace(/[^A-Za-z0-9_-]/g, "");
  const className = `orv-cnode orv-cnode--${type}${selected ? " orv-cnode--selected" : ""}`;
  return (
    <div
      className={className}
      data-node-id={node.id}
      style={{ ...place(node), ...(color ? { borderColor: color } : {}) }}
      onDoubleClick={draft === null ? onEdit : undefined}
    >
      {color && <div className="orv-cnode__bar" style={{ background: color }} />}
      {draft !== null ? (
        <textarea
          className="orv-cnode__field"
          autoFocus
          value={draft}
          onChange={(e) => onDraft(e.target.value)}
          onBlur={onDraftDone}
          onKeyDown={onDraftKeyDown}
        />
      ) : (
        <NodeContent node={node} />
      )}
    </div>
  );
}

function NodeContent({ node }: { node: CanvasNode }) {
  const { t } = useI18n();
  switch (node.type) {
    case "text":
      return <div className="orv-cnode__text">{typeof node.text === "string" ? node.text : ""}</div>;
    case "file": {
      const name = typeof node.file === "string" ? (node.file.split("/").pop() ?? "") : "";
      return (
        <div className="orv-cnode__file">
          <span className="orv-cnode__ficon" aria-hidden="true" />
          <span className="orv-cnode__fname">{name || t("file.canvas.fileFallback")}</span>
        </div>
      );
    }
    case "link": {
      const url = typeof node.url === "string" ? node.url : "";
      // only an outside address becomes a link; anything else is shown as text
      return isOutsideAddress(url) ? (
        <a className="orv-cnode__link" href={url} target="_blank" rel="noopener noreferrer">
          {url}
        </a>
      ) : (
        <div className="orv-cnode__link">{url}</div>
      );
    }
    default:
      return <div className="orv-cnode__type">{node.type}</div>;
  }
}
