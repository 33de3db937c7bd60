"use client";
// A note shown without an editor: in a pane that is not focused, and in the focused pane's
// preview. Its saved body is rendered as Markdown under the file name, and follows every save of
// the note (the editor's saves update the cached note this view reads). Pictures are read from
// the workspace by the same candidate paths as the editor's image blocks. In the AI edit mode
// (the focused pane, while an AI rewrite is registered) a click on a part of the note rewrites
// that part; the note is saved with the new body and no blocks, so that the editor builds its
// blocks from the Markdown again.
import { useQueryClient } from "@tanstack/react-query";
import { useCallback, useMemo } from "react";

import { UnlockView } from "@/components/secret";
import { MarkdownViewer, useWorkspaceResolvers, type MarkdownRewriteArgs } from "@/components/viewers";
import { useI18n } from "@/lib/i18n";
import { isSecretMeta, useUnlockEntry } from "@/lib/secret";
import {
  saveNote,
  setNoteMode,
  stemOf,
  useAiRewrite,
  useIsDraft,
  useNote,
  useTabsState,
  type DocRef,
  type NoteDocument,
} from "@/lib/workspace";

export interface ReadOnlyNoteProps {
  docRef: DocRef;
  /** The focused pane's preview; otherwise another pane, which says that focusing it edits. */
  focused: boolean;
}

/** The note's AI edit: the rewrite and the save of the new body, while the focused pane is in that mode; else null. */
function useNoteAnnotate(docRef: DocRef, doc: NoteDocument | undefined, focused: boolean) {
  const queryClient = useQueryClient();
  const { noteMode } = useTabsState();
  const rewrite = useAiRewrite("markdown");
  const { root, relPath } = docRef;
  const onSave = useCallback(
    async (body: string) => {
      if (!doc) return;
      const meta = { ...doc.meta, updated: new Date().toISOString() };
      await saveNote(queryClient, root, { relPath, meta, markdownBody: body, blocks: null, header: doc.header ?? null });
    },
    [queryClient, root, relPath, doc],
  );
  const onRewriteMarkdown = useMemo(() => rewrite && ((args: MarkdownRewriteArgs) => rewrite({ ...args, root, relPath })), [rewrite, root, relPath]);
  if (!focused || noteMode !== "annotate" || !onRewriteMarkdown || !doc || isSecretMeta(doc.meta)) return null;
  return { onSave, onRewriteMarkdown, onExit: () => setNoteMode("edit") };
}

export function ReadOnlyNote({ docRef, focused }: ReadOnlyNoteProps) {
  const { t } = useI18n();
  const draft = useIsDraft(docRef);
  const note = useNote(draft ? "" : docRef.root, draft ? "" : docRef.relPath);
  const { resolveEmbed, resolveImage } = useWorkspaceResolvers(docRef.root, docRef.relPath);
  const title = stemOf(docRef.relPath);
  const annotate = useNoteAnnotate(docRef, note.data, focused);
  // a secret note shows its text only while it is unlocked in this page
  const unlocked = useUnlockEntry(draft ? "" : docRef.root, docRef.relPath);

  type ViewerMode = { mode: "render" } | ({ mode: "annotate" } & NonNullable<typeof annotate>);
  const rendered = (text: string, mode: ViewerMode) => (
    <article className="orv-doc orv-doc--note orv-doc--readonly" aria-readonly="true">
      <MarkdownViewer className="orv-doc__md" text={text} title={title} resolveEmbed={resolveEmbed} resolveImage={resolveImage} {...mode} />
    </article>
  );

  let content;
  if (draft) {
    content = (
      <>
        <p className="orv-doc__hint">{t("split.unsavedDraft")}</p>
        {!focused && <p className="orv-doc__hint">{t("split.focusToEdit")}</p>}
      </>
    );
  } else if (note.isPending) {
    content = <p className="orv-doc__loading">{t("common.loading")}</p>;
  } else if (!note.data) {
    content = <p className="orv-doc__error">{note.error instanceof Error ? note.error.message : ""}</p>;
  } else if (unlocked) {
    return rendered(unlocked.payload.markdownBody, { mode: "render" });
  } else if (isSecretMeta(note.data.meta)) {
    if (focused) return <UnlockView docRef={docRef} name={title} />;
    content = (
      <>
        <p className="orv-doc__lock">{`\u{1F512} ${t("split.secretNote")}`}</p>
        {!focused && <p className="orv-doc__hint">{t("split.focusToUnlock")}</p>}
      </>
    );
  } else {
    return rendered(note.data.markdownBody, annotate ? { mode: "annotate", ...annotate } : { mode: "render" });
  }
  return (
    <article className="orv-doc orv-doc--note orv-doc--readonly" aria-readonly="true">
      <h1 className="orv-doc__title">{title}</h1>
      {content}
    </article>
  );
}
