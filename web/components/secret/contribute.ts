// What secret notes contribute to the frame: the tree's "Convert to Secret Note" for notes, the
// body panel holding the set-up dialog, the unlock entries following renames and deletions, and
// the text of unlocked notes for printing, and the seal by which the frame knows secret notes.
import { registerBodyPanel, registerNoteSeal, registerReferenceStore, registerTreeItem, registerUnlockedNoteSource } from "@/lib/workspace";

import { applyUnlockPathChange, getUnlockEntry, openSecretSetup, SECRET_SEAL, subscribeUnlocks } from "../../lib/secret";
import { SecretSetupHost } from "./SetupDialog";

export function contributeSecret(): () => void {
  const offs = [
    registerNoteSeal(SECRET_SEAL),
    registerTreeItem({
      id: "secret.convert",
      menu: ({ root, relPath, name, kind }, t) =>
        kind === "note" ? [{ label: t("tree.convertToSecret"), onSelect: () => openSecretSetup({ root, relPath, name }) }] : [],
    }),
    registerBodyPanel({ id: "secret-setup", order: 95, component: SecretSetupHost }),
    registerReferenceStore("secret-unlocks", (change) => applyUnlockPathChange(change)),
    registerUnlockedNoteSource({
      id: "secret",
      body: (root, relPath) => getUnlockEntry(root, relPath)?.payload.markdownBody ?? null,
      subscribe: subscribeUnlocks,
    }),
  ];
  return () => offs.forEach((off) => off());
}
