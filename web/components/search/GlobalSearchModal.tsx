"use client";

import { Command } from "cmdk";
import { memo, useCallback, useEffect, useMemo, useRef } from "react";

import { useI18n } from "@/lib/i18n";
import { markTerms, queryTerms, type WorkspaceHit } from "@/lib/search";
import { insideKeyOwner, isApplePlatform, matchShortcut } from "@/lib/workspace";

export interface GlobalSearchModalProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  query: string;
  onQueryChange(text: string): void;
  hits: readonly WorkspaceHit[];
  /** The query `hits` answer, whose terms are marked in them (by default `query`): the query
   * before while the hits of the one typed are on their way. */
  hitsQuery?: string;
  loading: boolean;
  /** Group the hits under their folder's name (more than one folder is open). */
  showFolders: boolean;
  onOpenHit(hit: WorkspaceHit): void;
}

function NoteIcon() {
  return (
    <svg
      className="orv-gsearch__icon"
      viewBox="0 0 16 16"
      width="14"
      height="14"
      aria-hidden="true"
      fill="none"
      stroke="currentColor"
      strokeWidth="1.3"
    >
      <path d="M4 1.5h5.5L12.5 4.5v10h-8.5z M9.5 1.5v3h3" strokeLinejoin="round" />
    </svg>
  );
}

/** The snippet with every occurrence of a query term marked. */
function Snippet({ text, terms }: { text: string; terms: readonly string[] }) {
  return (
    <span className="orv-gsearch__snippet">
      {markTerms(text, terms).map((p, i) =>
        p.mark ? (
          <mark key={i} className="orv-gsearch__mark">
            {p.text}
          </mark>
        ) : (
          p.text
        ),
      )}
    </span>
  );
}

/** A row is drawn again only when its hit or the terms marked change. */
const HitRow = memo(function HitRow({ hit, terms, choose }: { hit: WorkspaceHit; terms: readonly string[]; choose(hit: WorkspaceHit): void }) {
  const slash = hit.relPath.lastIndexOf("/");
  return (
    <Command.Item className="orv-gsearch__hit" value={`${hit.root} ${hit.relPath}`} onSelect={() => choose(hit)}>
      <NoteIcon />
      <span className="orv-gsearch__name">{hit.name}</span>
      {slash > 0 && <span className="orv-gsearch__dir">{hit.relPath.slice(0, slash)}</span>}
      {hit.snippet && <Snippet text={hit.snippet} terms={terms} />}
    </Command.Item>
  );
});

/** The hits in groups by folder name, in the order of each group's first hit. */
function groupsOf(hits: readonly WorkspaceHit[]): Array<[string, WorkspaceHit[]]> {
  const groups = new Map<string, WorkspaceHit[]>();
  for (const h of hits) {
    const list = groups.get(h.folderName);
    if (list) list.push(h);
    else groups.set(h.folderName, [h]);
  }
  return [...groups];
}

/** Search over every note of the open folders, in a modal over the window. */
export function GlobalSearchModal({
  open,
  onOpenChange,
  query,
  onQueryChange,
  hits,
  hitsQuery,
  loading,
  showFolders,
  onOpenHit,
}: GlobalSearchModalProps) {
  const { t } = useI18n();
  const latest = useRef({ open, onOpenChange, onOpenHit });
  latest.current = { open, onOpenChange, onOpenHit };
  // one function for every row and render (the rows are memoised)
  const choose = useCallback((hit: WorkspaceHit) => {
    latest.current.onOpenHit(hit);
    latest.current.onOpenChange(false);
  }, []);

  // Cmd/Ctrl+Shift+F toggles, Escape closes. The window's own shortcut opens the modal first (and
  // marks the key handled): that key must not toggle it shut again.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const { open, onOpenChange } = latest.current;
      if (e.key === "Escape" && open) {
        e.preventDefault();
        onOpenChange(false);
        return;
      }
      if (e.defaultPrevented || matchShortcut(e, "capture", isApplePlatform()) !== "globalSearch") return;
      // a view that wants the keys first (a terminal) keeps them: from there the chord only closes
      if (!open && insideKeyOwner(e.target)) return;
      e.preventDefault();
      onOpenChange(!open);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  // the same terms while the query marked is (the rows are drawn again only for other terms)
  const marked = hitsQuery ?? query;
  const terms = useMemo(() => queryTerms(marked), [marked]);

  if (!open) return null;
  const typed = queryTerms(query);
  const rows = (list: readonly WorkspaceHit[]) =>
    list.map((h) => <HitRow key={`${h.root}\u0000${h.relPath}`} hit={h} terms={terms} choose={choose} />);
  let body;
  if (typed.length === 0) body = <div className="orv-gsearch__message">{t("search.hint")}</div>;
  else if (hits.length === 0) body = <div className="orv-gsearch__message">{t(loading ? "search.indexing" : "search.empty")}</div>;
  else if (showFolders)
    body = groupsOf(hits).map(([name, list]) => (
      <Command.Group key={name} heading={name} className="orv-gsearch__group">
        {rows(list)}
      </Command.Group>
    ));
  else body = rows(hits);

  return (
    <div
      className="orv-palette__overlay"
      onClick={(e) => {
        if (e.target === e.currentTarget) onOpenChange(false);
      }}
    >
      <Command className="orv-palette orv-gsearch" label={t("search.label")} shouldFilter={false} loop>
        <Command.Input
          className="orv-palette__input orv-gsearch__input"
          autoFocus
          value={query}
          onValueChange={onQueryChange}
          placeholder={t("search.placeholder")}
        />
        <Command.List className="orv-palette__list orv-gsearch__list">{body}</Command.List>
      </Command>
    </div>
  );
}
