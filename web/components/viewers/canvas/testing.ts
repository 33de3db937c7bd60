// The canvas viewer for page harnesses, which mount it without the file viewer around it.
export { CanvasFile } from "./CanvasFile";
export { CanvasEditor, type CanvasEditorProps } from "./CanvasEditor";
