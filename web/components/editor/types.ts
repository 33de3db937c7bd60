// What the note editor takes from its host and what it answers through its handle.
import type { MutableRefObject } from "react";

import type { SavedPaste } from "../../lib/editor/paste";
import type { LinkPreview } from "@/lib/links";

export interface EditorMeta {
  id: string;
  title: string;
  created: string;
  updated: string;
  extra?: Record<string, unknown>;
}

export interface EditorProps {
  initialBlocks?: unknown[] | null;
  initialMarkdown?: string;
  meta: EditorMeta;
  onSave: (meta: EditorMeta, blocks: unknown[], markdown: string) => void | Promise<void>;
  saveDebounceMs?: number;
  onDirtyChange?: (dirty: boolean) => void;
  /** A save failed (its rejection), or saving works again (null). What failed stays unsaved and is tried again. */
  onSaveError?: (error: unknown) => void;
  /**
   * Keeps the note's text as typed while it is not saved: called when a save fails, and when the
   * editor goes away or the page is left with changes that no save took.
   */
  keepUnsaved?: (markdown: string) => void;
  /** The content given is not what the file holds (restored typing): it is saved as a change. */
  startChanged?: boolean;
  relPath?: string;
  onRenameTitle?: (title: string, meta: EditorMeta, blocks: unknown[], markdown: string) => boolean | void | Promise<boolean | void>;
  resolveFileSrc?: (noteRelPath: string, url: string) => Promise<{ base64: string; mime: string } | null>;
  onPasteFiles?: (files: File[]) => Promise<SavedPaste[] | null | undefined>;
  propertiesHost?: HTMLElement | null;
  onAiRewrite?: (args: { markdown: string; instruction: string; selection?: string }) => Promise<string>;
  onTitleEnter?: () => void;
  autoFocusBody?: boolean;
  onBodyAutoFocused?: () => void;
  /** Titles the "[" menu offers as wiki links. */
  linkTargets?: readonly string[];
  /** Follows a wiki link (Ctrl+click, ⌘+click on Apple platforms). */
  onFollowLink?: (target: string) => void | Promise<unknown>;
  /** The preview of a bare web address. */
  unfurl?: (url: string) => Promise<LinkPreview>;
  /** An audio link's file, or null. */
  resolveAttachment?: (href: string) => Promise<{ base64: string; mime: string } | null>;
  /** An image embed's file, or null. */
  resolveEmbed?: (noteRelPath: string, name: string) => Promise<{ base64: string; mime: string } | null>;
  /** When given, audio players offer the meeting-minutes action for their file. */
  onAudioMinutes?: (href: string) => void | Promise<unknown>;
}

export interface EditorHandle {
  flush: () => Promise<void>;
  /** Forgets the unsaved changes: nothing is saved for them, not even when the editor goes away. */
  discardPending: () => void;
  /** Stops saving the unsaved changes (the file changed under them) but keeps them: typing on saves them. */
  holdPending: () => void;
  /** After a failed save: tries again now. */
  retry: () => Promise<void>;
  getMarkdown: () => string;
  insertMarkdown: (markdown: string) => void;
}

/** The props of the latest render, read by callbacks made once. */
export type LatestProps = MutableRefObject<EditorProps>;
