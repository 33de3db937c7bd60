// What every kind's viewer is given by the file viewer.
import type { MindmapAiHostProps, MindmapDocument, SheetInfo, TopicRef } from "@/lib/mindmap";
import type { FileParts, ViewerData, ViewerEntry } from "@/lib/viewers";

/** What the host gives a mind map besides its contents (the AI aids only while AI services are registered). */
export interface MindmapHostProps extends MindmapAiHostProps {
  /** Hears the active sheet (null once the file closes). */
  onMindmapActiveSheetChange?: (sheet: SheetInfo | null) => void;
  /** Open comments per sheet id. */
  mindmapSheetCommentCounts?: Readonly<Record<string, number>>;
  /** The sheet to make active. */
  mindmapFocusSheetId?: string | null;
  /** Opens what a topic links to. */
  onOpenRef?: (ref: TopicRef) => void;
  canAttachReminder?: boolean;
  /** Asks for a note or file to link. */
  onPickRef?: (kind: "doc", done: (ref: TopicRef) => void) => void;
  /** Writes a split-off branch as a file beside the map and opens it. */
  onSplitToFile?: (doc: MindmapDocument, stem: string) => Promise<boolean>;
  openReminders?: Readonly<Record<string, { dueIso?: string }>>;
}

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
  /** Writes base64 contents; a mind map adds its active sheet. */
  onSaveBinary?: (base64: string, sheet?: SheetInfo) => Promise<void> | void;
  onDirtyChange?: (dirty: boolean) => void;
  /** Mind maps: what the host passes through to the editor. */
  mindmap?: MindmapHostProps;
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
