export { contributeMindmap } from "./contribute";
export { MindmapEditor } from "./MindmapEditor";
export type { MindmapEditorProps } from "./types";
