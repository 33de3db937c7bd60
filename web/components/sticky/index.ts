export { contributeSticky } from "./contribute";
export { StickyNoteView } from "./StickyNoteView";
