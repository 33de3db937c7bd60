"use client";

import { useRef, type PointerEvent as ReactPointerEvent } from "react";

import { useI18n } from "@/lib/i18n";
import {
  closePane,
  focusPane,
  layoutPanes,
  paneModel,
  sameRef,
  setSplitRatio,
  showInPane,
  stemOf,
  toggleMaximizePane,
  type DisplayedTab,
  type PaneState,
} from "@/lib/workspace/tabs";

import { DocumentView, EmptyPane, Placeholder } from "./PaneContent";
import { readDraggedTab, TAB_DRAG_TYPE } from "./TabBar";

export interface SplitViewProps {
  panes: PaneState;
  tabs: DisplayedTab[];
  onNewNote?: () => void;
}

const pct = (n: number) => `${n}%`;

export function SplitView({ panes, tabs, onNewNote }: SplitViewProps) {
  const { t } = useI18n();
  const container = useRef<HTMLDivElement | null>(null);
  const layout = layoutPanes(panes);
  const split = panes.tree.type === "split";
  const maximized = panes.maximizedId != null;

  const startDrag = (e: ReactPointerEvent, splitId: string, orient: paneModel.Orient) => {
    const box = container.current?.getBoundingClientRect();
    const rect = layout.splits.get(splitId);
    if (!box || !rect) return;
    e.preventDefault();
    const body = document.body;
    const before = body.style.cursor;
    body.style.cursor = orient === "row" ? "col-resize" : "row-resize";
    const move = (ev: PointerEvent) => {
      const at = orient === "row" ? ((ev.clientX - box.left) / (box.width || 1)) * 100 : ((ev.clientY - box.top) / (box.height || 1)) * 100;
      setSplitRatio(splitId, paneModel.ratioAt(rect, orient, at));
    };
    const up = () => {
      body.style.cursor = before;
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
  };

  return (
    <div className="orv-split" ref={container}>
      {layout.cells.map(({ leaf, rect, hidden }) => {
        const focused = leaf.id === panes.focusedId;
        const tab = leaf.payload ? tabs.find((x) => sameRef(x, leaf.payload)) : undefined;
        const title = leaf.payload ? (tab?.name ?? stemOf(leaf.payload.relPath)) : t("workspace.pane.empty");
        const isMax = panes.maximizedId === leaf.id;
        return (
          <section
            key={leaf.id}
            className="orv-split__cell"
            data-pane-id={leaf.id}
            data-focused={split && focused ? "true" : undefined}
            data-active={focused ? "true" : undefined}
            style={{
              left: pct(rect.left),
              top: pct(rect.top),
              width: pct(rect.width),
              height: pct(rect.height),
              display: hidden ? "none" : undefined,
            }}
            onMouseDown={() => focusPane(leaf.id)}
            onFocus={() => focusPane(leaf.id)}
            onDragOver={(e) => {
              if (e.dataTransfer.types.includes(TAB_DRAG_TYPE)) e.preventDefault();
            }}
            onDrop={(e) => {
              const ref = readDraggedTab(e);
              if (!ref) return;
              e.preventDefault();
              showInPane(leaf.id, ref);
            }}
          >
            {(split || maximized) && (
              <header className="orv-split__head">
                <span className="orv-split__title" title={leaf.payload?.relPath}>
                  {title}
                </span>
                <button
                  type="button"
                  className="orv-split__btn"
                  title={t(isMax ? "split.restoreTitle" : "split.maximizeTitle")}
                  aria-label={t(isMax ? "split.restoreAria" : "split.maximizeAria")}
                  onClick={() => toggleMaximizePane(leaf.id)}
                >
                  {isMax ? "\u2921" : "\u2922"}
                </button>
                <button
                  type="button"
                  className="orv-split__btn"
                  title={t("split.closeTitle")}
                  aria-label={t("split.closeAria")}
                  onClick={(e) => {
                    e.stopPropagation();
                    closePane(leaf.id);
                  }}
                >
                  {"\u00D7"}
                </button>
              </header>
            )}
            <div className="orv-split__body">
              {leaf.payload ? (
                <DocumentView docRef={leaf.payload} name={title} focused={focused} />
              ) : split ? (
                <EmptyPane paneId={leaf.id} tabs={tabs} onNewNote={onNewNote} />
              ) : (
                <Placeholder onNewNote={onNewNote} />
              )}
            </div>
          </section>
        );
      })}
      {layout.dividers.map((d) => (
        <div
          key={d.splitId}
          className="orv-split__divider"
          data-orient={d.orient}
          role="separator"
          aria-orientation={d.orient === "row" ? "vertical" : "horizontal"}
          style={
            d.orient === "row"
              ? { left: pct(d.at), top: pct(d.rect.top), height: pct(d.rect.height) }
              : { top: pct(d.at), left: pct(d.rect.left), width: pct(d.rect.width) }
          }
          onPointerDown={(e) => startDrag(e, d.splitId, d.orient)}
        />
      ))}
    </div>
  );
}
