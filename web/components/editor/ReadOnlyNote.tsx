"use client";
// A note shown without an editor: in a pane that is not focused, and in the focused pane's
// preview. Its saved body is rendered as Markdown under the file name, and follows every save of
// the note (the editor's saves update the cached note this view reads). Pictures are read from
// the workspace by the same candidate paths as the editor's image blocks.
import { MarkdownViewer, useWorkspaceResolvers } from "@/components/viewers";
import { useI18n } from "@/lib/i18n";
import { isSecretMeta, stemOf, useIsDraft, useNote, type DocRef } from "@/lib/workspace";

export interface ReadOnlyNoteProps {
  docRef: DocRef;
  /** The focused pane's preview; otherwise another pane, which says that focusing it edits. */
  focused: boolean;
}

export function ReadOnlyNote({ docRef, focused }: ReadOnlyNoteProps) {
  const { t } = useI18n();
  const draft = useIsDraft(docRef);
  const note = useNote(draft ? "" : docRef.root, draft ? "" : docRef.relPath);
  const { resolveEmbed, resolveImage } = useWorkspaceResolvers(docRef.root, docRef.relPath);
  const title = stemOf(docRef.relPath);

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
  } else if (isSecretMeta(note.data.meta)) {
    content = (
      <>
        <p className="orv-doc__lock">{`\u{1F512} ${t("split.secretNote")}`}</p>
        {!focused && <p className="orv-doc__hint">{t("split.focusToUnlock")}</p>}
      </>
    );
  } else {
    return (
      <article className="orv-doc orv-doc--note orv-doc--readonly" aria-readonly="true">
        <MarkdownViewer
          className="orv-doc__md"
          text={note.data.markdownBody}
          title={title}
          resolveEmbed={resolveEmbed}
          resolveImage={resolveImage}
          mode="render"
        />
      </article>
    );
  }
  return (
    <article className="orv-doc orv-doc--note orv-doc--readonly" aria-readonly="true">
      <h1 className="orv-doc__title">{title}</h1>
      {content}
    </article>
  );
}
