"use client";
// The centre of the git window: the commit search, the working-tree row and one row per commit
// with its refs, its part of the graph, subject, author and date. Only the rows in view (and a
// margin around them) are drawn; the list keeps the full height.
import { useEffect, useRef, useState } from "react";

import { ROW_HEIGHT, type GitCommit } from "@/lib/git";
import { useI18n } from "@/lib/i18n";

import { GraphCell } from "./GraphCell";
import { RowContent, useGraphRows } from "./rows";
import type { Selection } from "./selection";

interface Props {
  commits: readonly GitCommit[] | undefined;
  branch: string;
  /** HEAD's commit: the working-tree row stands in its lane. */
  head?: string;
  wipCount: number;
  selection: Selection;
  onSelect(selection: Selection): void;
  focus: { hash: string; n: number } | null;
}

export function CommitList({ commits, branch, head, wipCount, selection, onSelect, focus }: Props) {
  const { t } = useI18n();
  const [query, setQuery] = useState("");
  const list = useRef<HTMLDivElement>(null);
  // The first frame draws the rows of a list as tall as the viewport (taller than the list, so it
  // needs no margin), and nothing reads layout before the first paint; the observer then reports
  // the list's own height after layout, which redraws only when more rows come into view.
  const [view, setView] = useState(() => ({ top: 0, height: initialHeight(), margin: 0 }));
  useEffect(() => {
    const el = list.current;
    if (!el || typeof ResizeObserver === "undefined") return;
    const watch = new ResizeObserver(([entry]) => {
      const height = entry.contentRect.height || 1_000;
      setView((v) => (v.top === el.scrollTop && v.height >= height ? v : { top: el.scrollTop, height, margin: MARGIN }));
    });
    watch.observe(el);
    return () => watch.disconnect();
  }, []);
  const { layout, shown } = useGraphRows(commits, query);

  useEffect(() => {
    if (!focus) return;
    setQuery("");
    onSelect({ kind: "commit", hash: focus.hash });
    requestAnimationFrame(() => {
      const el = list.current;
      const at = layout.rows.findIndex((r) => r.commit.hash === focus.hash);
      if (!el || at < 0) return;
      const index = at + (wipShown ? 1 : 0);
      el.scrollTop = Math.max(0, index * ROW_HEIGHT - el.clientHeight / 2 + ROW_HEIGHT / 2);
    });
    // only a new request moves the list
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [focus?.n]);

  const wipShown = wipCount > 0 && query.trim() === "";
  const count = shown.length + (wipShown ? 1 : 0);
  const first = Math.max(0, Math.floor(view.top / ROW_HEIGHT) - view.margin);
  const last = Math.min(count, Math.ceil((view.top + view.height) / ROW_HEIGHT) + view.margin);
  const from = Math.max(0, first - (wipShown ? 1 : 0));
  const to = last - (wipShown ? 1 : 0);
  const headRow =
    (head ? layout.rows.find((r) => r.commit.hash === head) : undefined) ??
    layout.rows.find((r) => r.commit.refs.includes(branch) || r.commit.refs.includes("HEAD")) ??
    layout.rows[0];
  const wipCol = headRow?.col ?? 0;
  return (
    <div className="orv-gitkg">
      <input
        className="orv-gitkg__search"
        placeholder={t("gitgraph.searchPlaceholder")}
        aria-label={t("gitgraph.searchPlaceholder")}
        value={query}
        onChange={(e) => setQuery(e.target.value)}
      />
      <div
        className="orv-gitkg__list"
        ref={list}
        role="list"
        onScroll={(e) => setView({ top: e.currentTarget.scrollTop, height: e.currentTarget.clientHeight || 1_000, margin: MARGIN })}
      >
        {!commits ? (
          <div className="orv-gitkg__muted">{t("gitgraph.loading")}</div>
        ) : shown.length === 0 ? (
          <div className="orv-gitkg__muted">{t("gitgraph.noCommits")}</div>
        ) : (
          <div className="orv-gitkg__sizer" style={{ height: count * ROW_HEIGHT }}>
            <div className="orv-gitkg__window" style={{ transform: `translateY(${first * ROW_HEIGHT}px)` }}>
              {wipShown && first === 0 && (
                <button
                  type="button"
                  role="listitem"
                  className={`orv-gitkg__row orv-gitkg__row--wip${selection?.kind === "wip" ? " orv-gitkg__row--selected" : ""}`}
                  onClick={() => onSelect({ kind: "wip" })}
                >
                  <GraphCell row={{ col: wipCol, through: [], top: [], bottom: [] }} lanes={layout.lanes} wip />
                  <span className="orv-gitkg__subject">
                    <strong>{t("gitk.wip")}</strong> {t("gitk.wipChanges", { count: wipCount })}
                  </span>
                </button>
              )}
              {shown.slice(from, to).map((row) => {
                const c = row.commit;
                const selected = selection?.kind === "commit" && selection.hash === c.hash;
                return (
                  <button
                    key={c.hash}
                    type="button"
                    role="listitem"
                    data-hash={c.hash}
                    className={`orv-gitkg__row${selected ? " orv-gitkg__row--selected" : ""}`}
                    onClick={() => onSelect({ kind: "commit", hash: c.hash })}
                  >
                    <RowContent row={row} lanes={layout.lanes} />
                  </button>
                );
              })}
            </div>
          </div>
        )}
      </div>
    </div>
  );
}

/** Rows drawn beyond each end of the list's view once it is known. */
const MARGIN = 5;
const initialHeight = () => (typeof window === "undefined" ? 0 : window.innerHeight) || 1_000;
