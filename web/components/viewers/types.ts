// What every kind's viewer is given by the file viewer.
import type { FileParts, ViewerData, ViewerEntry } from "@/lib/viewers";

export interface KindViewerProps {
  entry: ViewerEntry;
  /** The workspace root the file belongs to (to resolve what the file refers to). */
  root: string;
  data: ViewerData;
  /**
   * The file read by parts, for the kinds that read only what they show (PDF); given, `data`
   * is empty and the viewer reads what it needs through it.
   */
  parts?: FileParts;
  /** The contents read as UTF-8, for the kinds shown as text. */
  text: string;
  /** The host lets this file be edited (the focused pane, an editable kind). */
  editable: boolean;
  onSaveText?: (text: string) => Promise<void> | void;
  /** Writes base64 contents. */
  onSaveBinary?: (base64: string) => Promise<void> | void;
  onDirtyChange?: (dirty: boolean) => void;
  /** HTML files: the preview address the page loads from (none where it cannot be made). */
  previewUrl?: string | null;
  /** HTML files: rendered (the default), the source, or the AI edit mode. */
  htmlMode?: HtmlViewMode;
  /** HTML files: the AI rewrite of a region's source; without it there is no AI edit mode. */
  onRewriteHtml?: (request: { html: string; instruction: string }) => Promise<string>;
  /** HTML files: leaves the AI edit mode. */
  onExitHtmlAnnotate?: () => void;
}

export type HtmlViewMode = "render" | "source" | "annotate";
