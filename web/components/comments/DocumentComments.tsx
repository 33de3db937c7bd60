"use client";
// The comments tab of the document tools: the comments of the focused document, and for a
// mind map with an active sheet the switch between that sheet and the whole document.
import { useQueryClient } from "@tanstack/react-query";
import { useEffect, useMemo, useState } from "react";

import { commentState, sheetCounts, targetKey, useActiveSheet, useAllComments, type FileTarget } from "@/lib/comments";
import { useI18n } from "@/lib/i18n";
import type { DocumentToolProps } from "@/lib/workspace";
import { followLink, linkSources } from "@/lib/workspace";
import { isPseudoPath, type DocRef } from "@/lib/workspace";

import { CommentsPanel } from "./CommentsPanel";

const nameOf = (relPath: string) => relPath.split("/").pop() ?? relPath;

/** The file target of a document (none for terminals and web pages). */
export function fileTargetOf(ref: DocRef | null): FileTarget | null {
  if (!ref || isPseudoPath(ref.relPath)) return null;
  return { kind: "file", root: ref.root, relPath: ref.relPath, name: nameOf(ref.relPath) };
}

/** The target the tab shows: the active sheet's when the sheet scope is chosen. */
function useScopedTarget(target: DocRef | null, scope: "sheet" | "document") {
  const file = fileTargetOf(target);
  const sheet = useActiveSheet(target?.root ?? "", target?.relPath ?? "");
  if (!file) return { file, sheet, shown: null };
  const shown: FileTarget = sheet && scope === "sheet" ? { ...file, sheetId: sheet.id, sheetTitle: sheet.title } : file;
  return { file, sheet, shown };
}

/** The tab's badge: the unresolved comments of the current target. */
export function useCommentsBadge({ mainRoot, target }: DocumentToolProps): number {
  const all = useAllComments(mainRoot);
  const { shown } = useScopedTarget(target, "sheet");
  return useMemo(() => {
    if (!shown) return 0;
    const key = targetKey(shown);
    return all.filter((c) => targetKey(c.target) === key && commentState(c) !== "resolved").length;
  }, [all, shown?.root, shown?.relPath, shown?.sheetId]); // eslint-disable-line react-hooks/exhaustive-deps
}

export function DocumentComments({ mainRoot, target }: DocumentToolProps) {
  const { t } = useI18n();
  const queryClient = useQueryClient();
  const [scope, setScope] = useState<"sheet" | "document">("sheet");
  const { file, sheet, shown } = useScopedTarget(target, scope);
  const all = useAllComments(mainRoot);
  const counts = file ? sheetCounts(all, file) : { bySheet: {}, total: 0 };
  useEffect(() => setScope("sheet"), [target?.root, target?.relPath]);
  if (!file || !shown) return <p className="orv-doctools__empty">{t("workspace.pane.noDocs")}</p>;
  const openLink = (linkTarget: string) => void linkSources(queryClient, file.root).then((s) => followLink(file.root, linkTarget, s));
  return (
    <div className="orv-doccmts">
      {sheet && (
        <div className="orv-doccmts__scope" role="radiogroup" aria-label={t("comments.scope.aria")}>
          <button type="button" role="radio" aria-checked={scope === "sheet"} className={scope === "sheet" ? "orv-doccmts__seg orv-doccmts__seg--on" : "orv-doccmts__seg"} onClick={() => setScope("sheet")}>
            {t("comments.scope.sheet", { title: sheet.title })} <span className="orv-doccmts__n">{counts.bySheet[sheet.id] ?? 0}</span>
          </button>
          <button type="button" role="radio" aria-checked={scope === "document"} className={scope === "document" ? "orv-doccmts__seg orv-doccmts__seg--on" : "orv-doccmts__seg"} onClick={() => setScope("document")}>
            {t("comments.scope.document")} <span className="orv-doccmts__n">{counts.total}</span>
          </button>
        </div>
      )}
      <CommentsPanel root={mainRoot} target={shown} variant="embedded" onOpenLink={openLink} />
    </div>
  );
}
