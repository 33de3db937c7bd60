// The note editor's pure logic.
export * from "./aiBox";
export * from "./autosave";
export * from "./callout";
export * from "./links";
export * from "./paste";
export * from "./properties";
// the workspace holds the rules the viewers and the frame read too
export { fileSrcCandidates, normalizeTitleText, stripLeadingTitleHeading, titleMatches } from "@/lib/workspace";
export * from "./attachments";
export * from "./attachmentSettings";
export * from "./source";
export * from "./embeds";
export * from "./audioMinutes";
