"use client";
// HTML files: rendered, as source, or in the AI edit mode. Rendered from the preview address the
// page runs its scripts and loads what lies beside it, and every change of the text reloads it;
// without a preview address the text is shown with no scripts at all. The source is edited in the
// code editor when the host lets the file be edited.
import "../code/code.css";
import "./html.css";

import { useState } from "react";

import { useI18n } from "@/lib/i18n";

import { reloadUrl } from "../../../lib/viewers/htmlAnnotate";
import { CodeEditor } from "../code/CodeEditor";
import type { KindViewerProps } from "../types";
import { HtmlAnnotate } from "./HtmlAnnotate";

/** How many times the text changed since it was first shown. */
function useChangeCount(text: string): number {
  const [seen, setSeen] = useState({ text, n: 0 });
  if (seen.text !== text) {
    const next = { text, n: seen.n + 1 };
    setSeen(next);
    return next.n;
  }
  return seen.n;
}

export function HtmlViewer(props: KindViewerProps) {
  const { entry, root, text, editable, onSaveText, onDirtyChange, previewUrl, htmlMode = "render", onRewriteHtml, onExitHtmlAnnotate } = props;
  const { t } = useI18n();
  const changes = useChangeCount(text);

  if (htmlMode === "annotate" && onRewriteHtml && onSaveText && editable) {
    return <HtmlAnnotate text={text} previewUrl={previewUrl} onRewrite={onRewriteHtml} onSave={onSaveText} onExit={onExitHtmlAnnotate} />;
  }
  if (htmlMode === "source") {
    if (editable && onSaveText) {
      return (
        <CodeEditor
          key={`${root}\0${entry.relPath}`}
          className="orv-fv__code-editor"
          value={text}
          language="html"
          onSave={onSaveText}
          onDirtyChange={onDirtyChange}
        />
      );
    }
    return (
      <pre className="orv-fv__code">
        <code>{text}</code>
      </pre>
    );
  }
  if (previewUrl) {
    return <iframe className="orv-fv__html" sandbox="allow-scripts" src={reloadUrl(previewUrl, changes)} title={t("file.iframe.htmlPreview")} />;
  }
  return <iframe className="orv-fv__html" sandbox="" srcDoc={text} title={t("file.iframe.htmlPreview")} />;
}

export default HtmlViewer;
