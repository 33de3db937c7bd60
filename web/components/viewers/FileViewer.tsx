"use client";
// Any workspace file that is not a note, shown by the viewer of its kind. Each kind's viewer is a
// bundle of its own, loaded with the first file of that kind; kinds without one offer the file
// for download. Code and text files carry a hidden copy of their text for printing.
import { lazy, Suspense, useEffect, useMemo, type ComponentType, type LazyExoticComponent, type ReactNode } from "react";

import { useI18n } from "@/lib/i18n";
import { decodeText, type FileParts, type ViewerData, type ViewerEntry } from "@/lib/viewers";
import type { FileKind } from "@/lib/workspace";

import { FileTitle } from "./FileTitle";
import { NoPreview } from "./NoPreview";
import type { HtmlViewMode, KindViewerProps } from "./types";
import "./viewers.css";

type KindViewer = LazyExoticComponent<ComponentType<KindViewerProps>>;
type Loader = () => Promise<{ default: ComponentType<KindViewerProps> }>;

const codeViewer: Loader = () => import("./code/CodeViewer");

/** Where each kind's viewer loads from; a kind not listed gets the download notice (mind maps have a view of their own). */
const LOADERS: Partial<Record<FileKind, Loader>> = {
  image: () => import("./image/ImageViewer"),
  link: () => import("./link/LinkViewer"),
  csv: () => import("./csv/TableViewer"),
  pdf: () => import("./pdf/PdfViewer"),
  code: codeViewer,
  text: codeViewer,
  markdown: () => import("./markdown/MarkdownFile"),
  audio: () => import("./media/AudioViewer"),
  video: () => import("./media/VideoViewer"),
  canvas: () => import("./canvas/CanvasFile"),
  xlsx: () => import("./office/XlsxViewer"),
  docx: () => import("./office/DocxViewer"),
  pptx: () => import("./office/PptxViewer"),
  html: () => import("./html/HtmlViewer"),
};

const VIEWERS: Partial<Record<FileKind, KindViewer>> = Object.fromEntries(Object.entries(LOADERS).map(([kind, load]) => [kind, lazy(load)]));

/** The kinds whose viewers read the file by parts when the host gives them the means. */
const BY_PARTS: ReadonlySet<FileKind> = new Set<FileKind>(["pdf"]);

/** The kinds whose viewers read the contents as text. */
const TEXT_KINDS: ReadonlySet<FileKind> = new Set<FileKind>(["link", "csv", "code", "text", "markdown", "html", "canvas"]);

export interface FileViewerProps {
  entry: ViewerEntry;
  /** The workspace root the file belongs to. */
  root: string;
  /** The contents; null while they load (and for a kind read by `parts`). */
  data: ViewerData | null;
  /** The file read by parts, where the storage can: the kinds that read only what they show use it instead of `data`. */
  parts?: FileParts;
  loading?: boolean;
  editable?: boolean;
  onSaveText?: (text: string) => Promise<void> | void;
  /** Writes base64 contents. */
  onSaveBinary?: (base64: string) => Promise<void> | void;
  onDirtyChange?: (dirty: boolean) => void;
  /** A text file's title, shown in a field that renames the file. */
  title?: string;
  /** Renames a text file to the title typed; false (or a failure) when it was refused. */
  onRenameTitle?: (title: string) => Promise<boolean> | boolean;
  /** HTML files: the preview address (absent where none can be made). */
  previewUrl?: string | null;
  htmlMode?: HtmlViewMode;
  /** HTML files: the AI rewrite of a region; the AI edit mode needs it. */
  onRewriteHtml?: (request: { html: string; instruction: string }) => Promise<string>;
  onExitHtmlAnnotate?: () => void;
}

export function FileViewer(props: FileViewerProps) {
  const { entry, root, loading = false, editable = false, title, onRenameTitle } = props;
  const { t } = useI18n();
  const kind = entry.kind;
  const parts = props.parts && BY_PARTS.has(kind) ? props.parts : undefined;
  const data = useMemo(() => props.data ?? (parts ? { base64: "", mime: entry.mime ?? "" } : null), [props.data, parts, entry.mime]);
  const textual = TEXT_KINDS.has(kind);
  const text = useMemo(() => (data && textual ? decodeText(data.base64) : ""), [data, textual]);
  const waiting = <div className="orv-fv__empty orv-fv__loading">{t("file.loadingPreview")}</div>;
  // the kind's viewer loads while the contents are read, not after (a PDF starts its worker then)
  useEffect(() => {
    void LOADERS[kind]?.().catch(() => undefined);
  }, [kind]);

  let body: ReactNode;
  if (loading || !data) body = waiting;
  else {
    const Viewer = VIEWERS[kind];
    body = Viewer ? (
      <Suspense fallback={waiting}>
        <Viewer
          key={entry.relPath}
          entry={entry}
          root={root}
          data={data}
          parts={parts}
          text={text}
          editable={editable}
          onSaveText={props.onSaveText}
          onSaveBinary={props.onSaveBinary}
          onDirtyChange={props.onDirtyChange}
          previewUrl={props.previewUrl}
          htmlMode={props.htmlMode}
          onRewriteHtml={props.onRewriteHtml}
          onExitHtmlAnnotate={props.onExitHtmlAnnotate}
        />
      </Suspense>
    ) : (
      <NoPreview entry={entry} data={data} />
    );
  }

  return (
    <div className="orv-fv" data-print-kind={kind}>
      {kind === "text" && title != null && <FileTitle key={entry.relPath} title={title} onRename={onRenameTitle} />}
      <div className="orv-fv__body">{body}</div>
      {(kind === "code" || kind === "text") && data && !loading && (
        <article className="orv-fv__print-source" aria-hidden="true">
          <h1>{entry.name}</h1>
          <pre>
            <code>{text}</code>
          </pre>
        </article>
      )}
    </div>
  );
}
