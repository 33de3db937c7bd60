"use client";
// The page menu's modes of an HTML file (rendered or its source, and the AI edit mode) with its
// "Open in browser", and a note's AI edit mode. The AI edit modes are offered only while an AI
// rewrite is registered, and for HTML files only where the page has a preview address.
import { errorText, isDesktop } from "@/lib/client";
import { useI18n } from "@/lib/i18n";
import { getWorkspaceApi } from "@/lib/workspace/api";
import { isSealedMeta, useNote, usePreviewUrl } from "@/lib/workspace/data";
import { useAiRewrite } from "@/lib/workspace/frame";
import { showNotice } from "@/lib/workspace/store";
import { setHtmlMode, setNoteMode, useHtmlMode, useTabsState, type DocRef, type HtmlMode } from "@/lib/workspace/tabs";

function Seg({ on, label, aria, onClick }: { on: boolean; label: string; aria: string; onClick: () => void }) {
  return (
    <button type="button" className={on ? "orv-pm__seg orv-pm__seg--on" : "orv-pm__seg"} aria-pressed={on} aria-label={aria} onClick={onClick}>
      {label}
    </button>
  );
}

function AiEditButton({ on, tooltip, aria, onClick }: { on: boolean; tooltip: string; aria: string; onClick: () => void }) {
  const { t } = useI18n();
  return (
    <button
      type="button"
      className={on ? "orv-pm__item orv-pm__item--annotate orv-pm__item--on" : "orv-pm__item orv-pm__item--annotate"}
      aria-pressed={on}
      aria-label={aria}
      title={tooltip}
      onClick={onClick}
    >
      {t("workspace.annotate.action")}
    </button>
  );
}

export function HtmlModes({ docRef }: { docRef: DocRef }) {
  const { t } = useI18n();
  const mode = useHtmlMode(docRef);
  const previewUrl = usePreviewUrl(docRef.root, docRef.relPath).data;
  const rewrite = useAiRewrite("html");
  const set = (next: HtmlMode) => setHtmlMode(docRef, next);
  const openOutside = () =>
    void getWorkspaceApi(docRef.root)
      .openExternal(docRef.relPath)
      .catch((e: unknown) => showNotice(errorText(e)));
  return (
    <>
      <div className="orv-pm__group orv-pm__mode" role="group" aria-label={t("workspace.html.viewMode")}>
        <Seg on={mode !== "source"} label={t("workspace.html.preview")} aria={t("workspace.html.previewAria")} onClick={() => set("render")} />
        <Seg on={mode === "source"} label={t("workspace.html.editSource")} aria={t("workspace.html.editSourceAria")} onClick={() => set("source")} />
      </div>
      <div className="orv-pm__group orv-pm__actions">
        {previewUrl && rewrite && (
          <AiEditButton
            on={mode === "annotate"}
            tooltip={t("workspace.annotate.html.tooltip")}
            aria={t("workspace.html.annotateAria")}
            onClick={() => set(mode === "annotate" ? "render" : "annotate")}
          />
        )}
        {isDesktop() && (
          <button type="button" className="orv-pm__item orv-pm__item--browser" onClick={openOutside}>
            {t("workspace.openInBrowser")}
          </button>
        )}
      </div>
    </>
  );
}

/** A note's AI edit mode (not for secret notes); leaving it returns to the editor. */
export function NoteAnnotate({ docRef }: { docRef: DocRef }) {
  const { t } = useI18n();
  const { noteMode } = useTabsState();
  const note = useNote(docRef.root, docRef.relPath).data;
  const rewrite = useAiRewrite("markdown");
  if (!rewrite || !note || isSealedMeta(note.meta)) return null;
  const on = noteMode === "annotate";
  return (
    <div className="orv-pm__group orv-pm__actions">
      <AiEditButton
        on={on}
        tooltip={t("workspace.annotate.note.tooltip")}
        aria={t("workspace.note.annotateAria")}
        onClick={() => setNoteMode(on ? "edit" : "annotate")}
      />
    </div>
  );
}
