// Comments follow their files: the frame's fan-out of renames, moves and deletions reaches them here.
import { registerReferenceStore } from "@/lib/workspace";

import { moveCommentsOfFile, moveCommentsUnder, removeCommentsOfFile, removeCommentsUnder } from "./store";

registerReferenceStore("comments", (change, { mainRoot }) => {
  switch (change.type) {
    case "rename": {
      const name = change.to.split("/").pop()?.replace(/\.md$/i, "");
      moveCommentsOfFile(mainRoot, { root: change.root, relPath: change.from }, { root: change.root, relPath: change.to }, name);
      return;
    }
    case "delete":
      removeCommentsOfFile(mainRoot, { root: change.root, relPath: change.relPath });
      return;
    case "renameFolder":
      moveCommentsUnder(mainRoot, change.root, change.from, change.to);
      return;
    case "deleteFolder":
      removeCommentsUnder(mainRoot, change.root, change.folder);
      return;
  }
});
