// What mind maps contribute to the frame: "New mindmap" in the tree's folder menus, the links
// inside every open workspace's maps kept up with moves, and the listener of mind-map writes.
import { createSeedXmindBase64, listenToMindmapWrites, rewriteMindmapRefsAfterMoves } from "@/lib/mindmap";
import { createMindmapFile, followMoves, openDocument, registerFolderAction } from "@/lib/workspace";

/** Registers the mind-map contributions; answers the function that takes them out again. */
export function contributeMindmap(): () => void {
  const undo = [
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
    listenToMindmapWrites(),
  ];
  return () => undo.forEach((u) => u());
}
