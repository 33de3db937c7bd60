"use client";

// What the palettes keep in the window: the open palette and its query, the commands drawn from
// the frame's labelled actions, the focused folder's notes, every folder's notes and files for
// quick open, the actions that open each palette, and quick open answering pick requests.
import { useQuery } from "@tanstack/react-query";
import { useEffect, useMemo } from "react";

import { useI18n } from "@/lib/i18n";
import {
  chooseQuickOpenItem,
  closePalette,
  filterCommands,
  openPalette,
  paletteActions,
  paletteCommands,
  NOTE_HITS_LIMIT,
  paletteNotes,
  prepareItems,
  quickOpenItems,
  rankQuickOpen,
  setPaletteOpen,
  setPaletteQuery,
  usePaletteState,
  type QuickOpenItem,
} from "@/lib/palette";
import {
  type BodyPanelProps,
  actions,
  focusedRefOf,
  hasPendingPick,
  noteSearches,
  onDocumentOpened,
  openDocument,
  subscribePick,
  useActions,
  useMultiFolderData,
  useNoteList,
  useRegistry,
  useTabsState,
  useWorkspaceStore,
  workspaceKeys,
  workspaceQueries,
} from "@/lib/workspace";

import { CommandPalette } from "./CommandPalette";
import { QuickOpenPalette } from "./QuickOpenPalette";

function usePaletteActions() {
  useActions(paletteActions);
  useEffect(() => {
    const offOpened = onDocumentOpened(() => closePalette());
    const offPick = subscribePick(() => hasPendingPick() && openPalette("quickOpen"));
    return () => {
      offOpened();
      offPick();
    };
  }, []);
}

function useCommandEntries(open: boolean, query: string, root: string) {
  const { t } = useI18n();
  const registered = useRegistry(actions);
  const searches = useRegistry(noteSearches);
  const listed = useNoteList(root).data;
  const searching = open && query.trim() !== "";
  const search = searches[0];
  const q = query.trim();
  // a provided search answers in its own time; the names in the index stand in for none
  const index = useQuery({ ...workspaceQueries.linkIndex(root), enabled: searching && !search }).data;
  const searched = useQuery({
    queryKey: [...workspaceKeys.linkIndex(root), "palette", q],
    queryFn: () => search!.search(root, q, NOTE_HITS_LIMIT),
    enabled: searching && !!search && root !== "",
    staleTime: 5_000,
  }).data;
  // asked while open only: which commands apply depends on the moment
  const commands = useMemo(() => (open ? filterCommands(paletteCommands(registered, t), query) : []), [open, registered, t, query]);
  const notes = useMemo(
    () => (open ? paletteNotes(query, listed, index, search ? searched : null) : []),
    [open, query, listed, index, search, searched],
  );
  return { commands, notes };
}

function useQuickOpenEntries(open: boolean, query: string) {
  const folders = useWorkspaceStore().folders;
  const refs = useMemo(() => folders.map((f) => ({ root: f.root, name: f.name })), [folders]);
  const data = useMultiFolderData(refs);
  const prepared = useMemo(
    () => (open ? prepareItems(quickOpenItems(data.map((d) => ({ root: d.folder.root, name: d.folder.name, notes: d.notes, files: d.files })))) : null),
    [open, data],
  );
  const items = useMemo(() => (prepared ? rankQuickOpen(prepared, query) : []), [prepared, query]);
  return { items, showFolder: folders.length > 1 };
}

const openItem = (item: QuickOpenItem) =>
  chooseQuickOpenItem(item, (i) => openDocument({ root: i.root, relPath: i.relPath }, { name: i.name }));

export function PaletteHost({ root }: BodyPanelProps) {
  usePaletteActions();
  const state = usePaletteState();
  const tabs = useTabsState();
  const folderRoot = focusedRefOf(tabs)?.root || root;
  const command = useCommandEntries(state.open === "command", state.query, folderRoot);
  const quick = useQuickOpenEntries(state.open === "quickOpen", state.query);
  return (
    <>
      <CommandPalette
        open={state.open === "command"}
        onOpenChange={(open) => setPaletteOpen("command", open)}
        query={state.open === "command" ? state.query : ""}
        onQueryChange={setPaletteQuery}
        notes={command.notes}
        commands={command.commands}
        onOpenNote={(relPath) => openDocument({ root: folderRoot, relPath }, { name: command.notes.find((n) => n.relPath === relPath)?.name })}
      />
      <QuickOpenPalette
        open={state.open === "quickOpen"}
        onOpenChange={(open) => setPaletteOpen("quickOpen", open)}
        query={state.open === "quickOpen" ? state.query : ""}
        onQueryChange={setPaletteQuery}
        items={quick.items}
        showFolder={quick.showFolder}
        onOpenItem={openItem}
      />
    </>
  );
}
