// Comment threads on documents, sheets of mind maps, reminders, events and contacts.
import "./references";

export * from "./model";
export * from "./store";
export * from "./hooks";
export * from "./width";
export * from "./decisionMap";
export * from "./scope";
export { commentReferenceSource, contributeCommentReferences } from "./referenceSource";
export { COMMENT_LINKS, commentLinkSource, commentNoteTexts } from "./linkSource";
