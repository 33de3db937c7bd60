import type { MindmapDocument, PickedReminderItem, ReminderLink, SheetInfo, SuggestResult, TopicContext, TopicReminderItem, TopicRef } from "@/lib/mindmap";

export interface MindmapEditorProps {
  /** The ".xmind" file. */
  base64: string;
  editable: boolean;
  /** Sheets may be added and deleted (the default). */
  allowSheetOps?: boolean;
  /** The id for a new sheet (the union view keeps its sheets' sources in their ids). */
  resolveNewSheetId?: (id: string) => string;
  canDeleteSheet?: (sheetId: string, doc: MindmapDocument) => boolean;
  /** Takes each change packed, with the active sheet; a rejection leaves it unsaved. */
  onSaveBinary?: (base64: string, sheet: SheetInfo) => Promise<void> | void;
  onDirtyChange?: (dirty: boolean) => void;
  /** Takes each change as a document, not packed, in place of `onSaveBinary` (the union view). */
  onSaveDocument?: (doc: MindmapDocument) => void;
  onActiveSheetChange?: (sheet: SheetInfo | null) => void;
  /** Makes that sheet active (once each time it changes) when the file has it. */
  focusSheetId?: string | null;
  /** Open comments per sheet id, shown on the tabs. */
  sheetCommentCounts?: Readonly<Record<string, number>>;
  onOpenRef?: (ref: TopicRef) => void;
  /** Whether reminders may be linked; completed topics are then also those whose reminders are all done. */
  canAttachReminder?: boolean;
  /** The open reminders by id, with their due dates where known. */
  openReminders?: Readonly<Record<string, { dueIso?: string }>>;
  /** Asks the user for a note or file ("doc") or a reminder to link; the callback gets the choice. */
  onPickRef?: (kind: "doc" | "reminder", done: (ref: TopicRef) => void) => void;
  /** Makes reminders of the topics (keyed by topic id); answers the links made and how many failed. */
  onCreateReminders?: (items: TopicReminderItem[]) => Promise<{ links: ReminderLink[]; failed: number }>;
  /** Asks the user for reminders to import, leaving out the ids given; the callback gets the choice. */
  onPickReminderNodes?: (linkedIds: string[], done: (reminders: PickedReminderItem[]) => void) => void;
  /** Writes the split-off branch as a file of its own; false when that failed. */
  onSplitToFile?: (doc: MindmapDocument, stem: string) => Promise<boolean>;
  /** Search for related items 700 ms after a title edit. */
  autoSuggestRefs?: boolean;
  /** Related items for a topic; null when a newer search made this one void. */
  onSuggestRefs?: (ctx: TopicContext) => Promise<SuggestResult | null>;
  onReviewNodePlan?: (ctx: TopicContext) => void;
  onReviewMapPlan?: (plan: { title: string; outline: string }) => void;
}
