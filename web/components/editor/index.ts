// The note editor's public face.
export { contributeEditor } from "./contribute";
