"use client";
// The page menu's share item: "Publish to the web" or "Manage web share", disabled until the
// document's data is loaded; a secret note offers no publishing.
import { useI18n } from "@/lib/i18n";
import { openShareDialog, shareKindOf, useShares } from "@/lib/shares";
import { isSecretMeta } from "@/lib/secret";
import { useNote } from "@/lib/workspace";
import { isNotePath, isPseudoPath, type DocRef } from "@/lib/workspace";

export function ShareMenuItem({ mainRoot, docRef }: { mainRoot: string; docRef: DocRef }) {
  const { t } = useI18n();
  const { isShared } = useShares(mainRoot);
  const note = isNotePath(docRef.relPath);
  const doc = useNote(note ? docRef.root : "", note ? docRef.relPath : "");
  if (isPseudoPath(docRef.relPath)) return null;
  const shared = isShared(docRef);
  const secret = note && doc.data != null && isSecretMeta(doc.data.meta);
  if (secret && !shared) return null;
  const loading = note && doc.data == null;
  const name = docRef.relPath.split("/").pop() ?? docRef.relPath;
  return (
    <div className="orv-pm__group">
      <button
        type="button"
        className="orv-pm__item orv-pm__item--share"
        disabled={loading}
        aria-label={shared ? t("workspace.share.manageAria") : undefined}
        onClick={() => openShareDialog({ mainRoot, root: docRef.root, relPath: docRef.relPath, kind: shareKindOf(docRef.relPath), name })}
      >
        {loading ? t("workspace.share.loading") : t(shared ? "workspace.share.manage" : "workspace.share.publish")}
      </button>
    </div>
  );
}
