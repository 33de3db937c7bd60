// What mind maps contribute to the frame: the view of ".xmind" files, "New mindmap" in the tree's
// folder menus, the links inside every open workspace's maps kept up with moves, ".xmind" files
// tracked in the data layer with the listener of their writes, the activity bar's unified mind map with the panel that holds it, the maps as a
// reference source, and their text for the features that read documents as text.
import { createElement, lazy } from "react";

import {
  contributeMindmapReferences,
  contributeMindmapText,
  createMindmapFile,
  createSeedXmindBase64,
  listenToMindmapWrites,
  rewriteMindmapRefsAfterMoves,
  setUnionOpen,
  trackMindmapFiles,
  unionOpen,
  useUnionOpen,
} from "@/lib/mindmap";
import { followMoves, openDocument, registerActivityEntry, registerBodyPanel, registerDocumentView, registerFolderAction } from "@/lib/workspace";

import { UnionMindmapHost } from "./UnionMindmap";

const MindmapView = lazy(() => import("./MindmapView"));

function UnionIcon() {
  return createElement(
    "g",
    null,
    createElement("circle", { cx: 10, cy: 10, r: 2.5 }),
    createElement("circle", { cx: 4, cy: 4.5, r: 1.8 }),
    createElement("circle", { cx: 16, cy: 4.5, r: 1.8 }),
    createElement("circle", { cx: 4, cy: 15.5, r: 1.8 }),
    createElement("circle", { cx: 16, cy: 15.5, r: 1.8 }),
    createElement("path", { d: "M8 8.3 5.4 5.8M12 8.3l2.6-2.5M8 11.7l-2.6 2.5M12 11.7l2.6 2.5" }),
  );
}

/** Registers the mind-map contributions; answers the function that takes them out again. */
export function contributeMindmap(): () => void {
  const undo = [
    // over the file views, which take every file kind
    registerDocumentView({ id: "mindmap", kinds: ["mindmap"], priority: 1, component: MindmapView }),
    registerFolderAction({
      id: "folder.newMindmap",
      labelKey: "folder.newMindmap",
      async run({ queryClient, root, folder, t }) {
        const base64 = await createSeedXmindBase64(t("file.mindmap.centralTopic"));
        const relPath = await createMindmapFile(queryClient, root, { base64, stem: t("file.mindmap.fileStem"), destDir: folder });
        openDocument({ root, relPath });
      },
    }),
    followMoves((queryClient, moves) => rewriteMindmapRefsAfterMoves(queryClient, moves)),
    trackMindmapFiles(),
    listenToMindmapWrites(),
    registerActivityEntry({
      id: "mindmap-union",
      group: "bottom",
      order: 9,
      labelKey: "workspace.rail.mindmapUnion",
      Icon: UnionIcon,
      useActive: useUnionOpen,
      run: () => setUnionOpen(!unionOpen()),
    }),
    registerBodyPanel({ id: "mindmap-union", order: 60, component: UnionMindmapHost }),
    contributeMindmapReferences(),
    contributeMindmapText(),
  ];
  return () => undo.forEach((u) => u());
}
