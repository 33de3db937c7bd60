// The editor itself, for test pages that mount it directly.
export { default as NoteEditorPane } from "./NoteEditorPane";
export { Editor, editorSchema, FILE_DRAG_TYPE, type EditorHandle, type EditorInstance, type EditorMeta, type EditorProps } from "./Editor";
