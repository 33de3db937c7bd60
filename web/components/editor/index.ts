// The editor subsystem's public face: what it contributes to the frame (the note view, loaded
// lazily with the first note that opens). The editor's own modules stay behind it, so that
// importing the face loads none of the editor's code.
export { contributeEditor } from "./contribute";
