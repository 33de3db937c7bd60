// What the assistant's executor is given with a call and what it answers.

/** What a tool call changed, for the caller to turn into view refreshes. */
export interface ToolEffects {
  /** Workspace-relative paths written. */
  wrote?: string[];
  moved?: Array<{ from: string; to: string }>;
  removed?: string[];
  movedFolder?: { from: string; to: string };
  removedFolder?: { relPath: string; removedPaths: string[] };
  foldersChanged?: boolean;
  remindersChanged?: boolean;
  calendarChanged?: boolean;
  contactsChanged?: boolean;
  ontologyChanged?: boolean;
}

/** A tool's answer: the text for the model, true `isError` on failure (else absent), and its effects. */
export interface AssistantToolResult extends ToolEffects {
  content: string;
  isError?: true;
}

/** A row of the device-wide Sticky Note. */
export interface StickyNoteItem {
  id: string;
  text: string;
  selected: boolean;
}

/** What the caller gives with each call: the workspace's folders and settings and the host's capabilities. */
export interface ToolContext {
  /** The mounted folders of the logical workspace. */
  workspaceFolders?: ReadonlyArray<{ root: string; name: string }>;
  todoListName?: string;
  todoGroups?: readonly string[];
  /** The workspace root where skills, agent-screen data and the object API are available. */
  skillsRoot?: string;
  agentsRoot?: string;
  objectsRoot?: string;
  /** Opens the host's own password dialog for a note; no password passes through a tool. */
  requestSecretConversion?: (root: string, relPath: string) => void | Promise<void>;
  setFavorite?: (root: string, relPath: string, name: string, favorite: boolean) => void | Promise<void>;
  setSidebarPin?: (root: string, relPath: string, pinned: boolean) => void | Promise<void>;
  openDocument?: (root: string, relPath: string) => void | Promise<void>;
  stickyNote?: {
    list(): StickyNoteItem[] | Promise<StickyNoteItem[]>;
    create(text: string): StickyNoteItem | Promise<StickyNoteItem>;
    update(id: string, fields: { text?: string; selected?: boolean }): StickyNoteItem | null | Promise<StickyNoteItem | null>;
    remove(id: string): boolean | Promise<boolean>;
  };
}
