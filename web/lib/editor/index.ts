// The note editor's pure logic.
export * from "./aiBox";
export * from "./autosave";
export * from "./callout";
export * from "./links";
export * from "./paste";
export * from "./properties";
export * from "./resolve";
export * from "./title";
export * from "./attachments";
export * from "./attachmentSettings";
export * from "./source";
export * from "./embeds";
