"use client";
// The tree's comment mark: a button that opens a document's comments when it has any.
import { sameFile, useAllComments } from "@/lib/comments";
import { useI18n } from "@/lib/i18n";
import type { TreeRowContext } from "@/lib/workspace";
import { setRightPanel } from "@/lib/workspace";
import { openDocument } from "@/lib/workspace";

export function TreeCommentMark({ root, mainRoot, relPath, kind }: TreeRowContext) {
  const { t } = useI18n();
  const all = useAllComments(mainRoot);
  if (kind === "folder" || !all.some((c) => sameFile(c.target, { root, relPath }))) return null;
  return (
    <button
      type="button"
      className="orv-page__comments"
      title={t("tree.openComments")}
      aria-label={t("tree.openComments")}
      onClick={(e) => {
        e.stopPropagation();
        openDocument({ root, relPath });
        setRightPanel("document");
      }}
    />
  );
}
