// The editor subsystem's public face for the rest of the front end: the note pane (the default
// export, loaded lazily with the first note that opens), the editor itself and the drag data type
// it takes drops in. Inside the subsystem (web/lib/editor and web/components/editor) files import
// each other directly.
export { default, NoteEditorPane } from "./NoteEditorPane";
export { Editor, editorSchema, FILE_DRAG_TYPE, type EditorHandle, type EditorInstance, type EditorMeta, type EditorProps } from "./Editor";
