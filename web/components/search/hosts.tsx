"use client";

import { useQueryClient } from "@tanstack/react-query";
import { useEffect, useMemo, useState } from "react";
import { createPortal } from "react-dom";

import { findBarOpen, globalSearchOpen, startWorkspaceSearch, useFlag, useWorkspaceSearch } from "@/lib/search";
import { docKey, openDocument, paneModel, useTabsState, useWorkspaceStore } from "@/lib/workspace";

import "./search.css";

import { FindBar } from "./FindBar";
import { findBarContainer } from "./findActions";
import { GlobalSearchModal } from "./GlobalSearchModal";

/** The search modal over the window, searching every folder of the open workspace. */
export function GlobalSearchHost() {
  const open = useFlag(globalSearchOpen);
  const { folders } = useWorkspaceStore();
  const [query, setQuery] = useState("");
  const list = useMemo(() => folders.map((f) => ({ root: f.root, name: f.name })), [folders]);
  const { hits, loading, query: hitsQuery } = useWorkspaceSearch(list, query, open);
  const client = useQueryClient();
  return (
    <GlobalSearchModal
      open={open}
      onOpenChange={(next) => {
        globalSearchOpen.set(next);
        if (!next) setQuery("");
      }}
      query={query}
      onQueryChange={(text) => {
        // the folders asked before the page draws the new query
        startWorkspaceSearch(client, list, text);
        setQuery(text);
      }}
      hits={hits}
      hitsQuery={hitsQuery}
      loading={loading}
      showFolders={folders.length > 1}
      onOpenHit={(hit) => openDocument({ root: hit.root, relPath: hit.relPath }, { name: hit.name })}
    />
  );
}

/** The find bar over the focused pane while open; it closes when the focused document changes. */
export function FindBarHost() {
  const open = useFlag(findBarOpen);
  const tabs = useTabsState();
  const focused = paneModel.focusedRef(tabs.panes);
  const shown = focused ? docKey(focused) : "";
  useEffect(() => findBarOpen.set(false), [shown]);
  const body = open ? findBarContainer() : null;
  // the bar sits in the pane beside the body it searches, never inside it
  const place = body?.parentElement;
  if (!open || !place) return null;
  return createPortal(<FindBar getContainer={() => body} onClose={() => findBarOpen.set(false)} />, place);
}
