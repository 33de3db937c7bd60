"use client";
// A note shown without an editor: in a pane that is not focused, and in the focused pane's
// preview. Its saved body is rendered as Markdown under the file name, and follows every save of
// the note (the editor's saves update the cached note this view reads). Images are read from the
// workspace by the same candidate paths as the editor's image blocks.
import { useQueryClient } from "@tanstack/react-query";
import { useEffect, useMemo, useState } from "react";
import Markdown, { type Components } from "react-markdown";
import remarkGfm from "remark-gfm";

import { fileSrcCandidates, isDirectBlockUrl, stripLeadingTitleHeading } from "@/lib/editor";
import { useI18n } from "@/lib/i18n";
import { base64ToBytes, fetchFileData, isSecretMeta, stemOf, useIsDraft, useNote, type DocRef } from "@/lib/workspace";

const REMARK_PLUGINS = [remarkGfm];

/** An image of the note: a direct address as it is, else the first workspace file that reads. */
function NoteImage({ docRef, src, alt }: { docRef: DocRef; src: string; alt: string }) {
  const queryClient = useQueryClient();
  const direct = src === "" || isDirectBlockUrl(src);
  const [url, setUrl] = useState<string | null>(null);
  useEffect(() => {
    if (direct) return;
    let live = true;
    let made: string | null = null;
    void (async () => {
      for (const candidate of fileSrcCandidates(docRef.relPath, src, docRef.root)) {
        try {
          const data = await fetchFileData(queryClient, docRef.root, candidate);
          if (!live) return;
          made = URL.createObjectURL(new Blob([base64ToBytes(data.base64) as BlobPart], { type: data.mime }));
          setUrl(made);
          return;
        } catch {
          // the next candidate
        }
      }
    })();
    return () => {
      live = false;
      if (made) URL.revokeObjectURL(made);
    };
  }, [direct, queryClient, docRef.root, docRef.relPath, src]);
  if (direct) return src ? <img src={src} alt={alt} /> : null;
  return url ? <img src={url} alt={alt} /> : <span className="orv-doc__img-missing">{alt}</span>;
}

export interface ReadOnlyNoteProps {
  docRef: DocRef;
  /** The focused pane's preview; otherwise another pane, which says that focusing it edits. */
  focused: boolean;
}

export function ReadOnlyNote({ docRef, focused }: ReadOnlyNoteProps) {
  const { t } = useI18n();
  const draft = useIsDraft(docRef);
  const note = useNote(draft ? "" : docRef.root, draft ? "" : docRef.relPath);
  const title = stemOf(docRef.relPath);
  const components = useMemo<Components>(
    () => ({
      img: ({ src, alt }) => <NoteImage docRef={docRef} src={typeof src === "string" ? src : ""} alt={alt ?? ""} />,
      // a link leaves the page only in a window of its own
      a: ({ href, children }) =>
        href && /^(?:https?:|mailto:)/i.test(href) ? (
          <a href={href} target="_blank" rel="noreferrer">
            {children}
          </a>
        ) : (
          <span className="orv-doc__link">{children}</span>
        ),
    }),
    [docRef],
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
  } else if (isSecretMeta(note.data.meta)) {
    content = (
      <>
        <p className="orv-doc__lock">{`\u{1F512} ${t("split.secretNote")}`}</p>
        {!focused && <p className="orv-doc__hint">{t("split.focusToUnlock")}</p>}
      </>
    );
  } else {
    content = (
      <div className="orv-doc__md">
        <Markdown remarkPlugins={REMARK_PLUGINS} components={components}>
          {stripLeadingTitleHeading(note.data.markdownBody, title)}
        </Markdown>
      </div>
    );
  }
  return (
    <article className="orv-doc orv-doc--note orv-doc--readonly" aria-readonly="true">
      <h1 className="orv-doc__title">{title}</h1>
      {content}
    </article>
  );
}
