// The one workspace API over a root: notes, files and folders, the same operations whether the
// root lives behind the desktop back end, the local bridge or in the browser's own storage.
import type { FileKind } from "@/lib/fileKinds";
import type { NoteDocument, NoteToSave } from "../note";

export interface NoteEntry {
  relPath: string;
  /** The note stem. */
  name: string;
  /** Milliseconds since the Unix epoch. */
  modifiedMs: number;
  /** False for a cloud placeholder not yet downloaded. */
  downloaded: boolean;
}

export interface ScanEntry extends NoteEntry {
  /** The whole note text. */
  text: string;
}

/** A note as the back end's link index holds it: what is read from its text, never the text. */
export interface LinkIndexEntry {
  relPath: string;
  name: string;
  /** The front matter's title, else the name. */
  title: string;
  downloaded: boolean;
  modifiedMs: number;
  /** The body's length in UTF-16 code units (0 for a secret note). */
  textLength: number;
  /** 32-bit FNV-1a of the body's UTF-16 code units, 8 hexadecimal digits. */
  textHash: string;
  links: Array<{ target: string; alias?: string; relPath: string | null }>;
  headings: Array<{ level: number; text: string }>;
  tags: string[];
}

/**
 * What an overview of the notes reads of one note in the back end's link index: its title and
 * time, the hash of its body (as `LinkIndexEntry.textHash`), whether the body is blank (as
 * `trim()` takes it), whether the front matter marks it secret, and whether the body holds a
 * secret note's fence (`envelope`: maybe sealed; only its text tells).
 */
export interface NoteDigestEntry {
  relPath: string;
  title: string;
  modifiedMs: number;
  textHash: string;
  blank: boolean;
  secret: boolean;
  envelope: boolean;
}

/** A hit of the back end's full-text search: the note, its score and the snippet around the first term. */
export interface TextSearchHit {
  relPath: string;
  name: string;
  score: number;
  snippet: string;
}

export interface FileEntry {
  relPath: string;
  /** The last path segment. */
  name: string;
  /** The text after the last "." of the path, lower case; "" when there is none. */
  ext: string;
  kind: FileKind;
  mime: string;
  modifiedMs: number;
  size: number;
  downloaded: boolean;
}

export interface FileData {
  relPath: string;
  name: string;
  mime: string;
  size: number;
  /** The whole content, standard Base64 with padding. */
  base64: string;
}

/** Part of a file's bytes, with the size of the whole file. */
export interface FileRange {
  bytes: Uint8Array;
  size: number;
}

export interface WorkspaceApi {
  listNotes(): Promise<NoteEntry[]>;
  scan(): Promise<ScanEntry[]>;
  downloadNote(relPath: string): Promise<void>;
  revealPath(relPath: string): Promise<void>;
  openExternal(relPath: string): Promise<void>;
  previewFileUrl(relPath: string): Promise<string | null>;
  readNote(relPath: string): Promise<NoteDocument>;
  saveNote(note: NoteToSave & { relPath: string }): Promise<void>;
  createNote(title: string, parent?: string): Promise<NoteEntry>;
  deleteNote(relPath: string): Promise<void>;
  renameNote(from: string, to: string): Promise<void>;
  listFiles(): Promise<FileEntry[]>;
  listFolders(): Promise<string[]>;
  readFileData(relPath: string): Promise<FileData>;
  writeBinaryFile(relPath: string, base64: string): Promise<void>;
  writeTextFile(relPath: string, text: string): Promise<void>;
  deleteFile(relPath: string): Promise<void>;
  renameFile(from: string, to: string): Promise<void>;
  createFolder(relPath: string): Promise<void>;
  renameFolder(from: string, to: string): Promise<void>;
  deleteFolder(relPath: string): Promise<void>;
  /**
   * Reads many notes in one request, where the back end has it: each note's document, or the
   * error that note failed with, in the order asked.
   */
  readNotes?(relPaths: readonly string[]): Promise<Array<NoteDocument | Error>>;
  /**
   * Bytes [begin, end) of a file, where the back end can read a part of one: cut at the end of
   * the file and possibly shorter than asked (ask again from where it stopped); `begin` lies
   * within the file.
   */
  readFileRange?(relPath: string, begin: number, end: number): Promise<FileRange>;
  /**
   * The scan narrowed to the notes whose text may name one of `names`, where the back end has it:
   * compared in NFC and lower case (final sigma as sigma), also with runs of percent escapes
   * decoded, as the link maintenance's own look-up does; never fewer notes than that look-up.
   * `arrived` (when given) may hear the entries in runs, in order, before the whole answer is in;
   * the answer still holds them all.
   */
  scanNaming?(names: readonly string[], arrived?: (entries: readonly ScanEntry[]) => void): Promise<ScanEntry[]>;
  /**
   * The back end's link index of the root (read in bounded pages), where the back end keeps one;
   * without it the page builds the index from a scan.
   */
  linkIndex?(): Promise<LinkIndexEntry[]>;
  /** The digest of every note from the back end's link index (read in bounded pages), where it keeps one. */
  noteDigest?(): Promise<NoteDigestEntry[]>;
  /**
   * The notes matching `query` ranked by the back end's full-text index (best first, at most
   * `limit`), where the back end keeps one; without it the page searches a scan.
   */
  searchText?(query: string, limit: number): Promise<TextSearchHit[]>;
  /** Saves many notes in one request, where the back end has it: null for each note saved, else its error. */
  saveNotes?(notes: ReadonlyArray<NoteToSave & { relPath: string }>): Promise<Array<Error | null>>;
}
