export { contributeMindmap } from "./contribute";
export { MindmapEditor } from "./MindmapEditor";
export { UnionMindmap } from "./UnionMindmap";
export type { MindmapEditorProps } from "./types";
