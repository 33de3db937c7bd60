"use client";
// What the git window's list and the commit-graph dialog share: the graph laid out once for all
// commits with the rows a search keeps, and a row's refs, graph cell, subject, author and date.
import { useMemo } from "react";

import { layoutGraph, searchCommits, type GitCommit, type GraphRow } from "@/lib/git";

import { GraphCell } from "./GraphCell";
import { RefLabels } from "./RefLabels";

export function useGraphRows(commits: readonly GitCommit[] | undefined, query: string) {
  const layout = useMemo(() => layoutGraph(commits ?? []), [commits]);
  const shown = useMemo(() => {
    if (!commits || query.trim() === "") return layout.rows;
    const keep = new Set(searchCommits(commits, query).map((c) => c.hash));
    return layout.rows.filter((r) => keep.has(r.commit.hash));
  }, [commits, layout, query]);
  return { layout, shown };
}

export function RowContent({ row, lanes }: { row: GraphRow; lanes: number }) {
  const c = row.commit;
  return (
    <>
      {/* the graph first, so that its column begins at the same x in every row; labels follow it */}
      <GraphCell row={row} lanes={lanes} />
      {c.refs.length > 0 && (
        <span className="orv-gitkg__refs">
          <RefLabels refs={c.refs} />
        </span>
      )}
      <span className="orv-gitkg__subject">{c.subject}</span>
      <span className="orv-gitkg__author">{c.author}</span>
      <span className="orv-gitkg__date">{c.date}</span>
    </>
  );
}
