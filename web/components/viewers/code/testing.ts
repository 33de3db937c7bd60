// The code viewer and editor themselves, for test pages that mount them directly.
export { CodeViewer } from "./CodeViewer";
export { CodeEditor, outsideUpdate, type CodeEditorProps } from "./CodeEditor";
