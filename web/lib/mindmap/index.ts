// Mind-map documents: the model, the ".xmind" file, the editor's operations, copied branches, the
// union of all maps, links kept up with moves, the text fed to AI prompts, and the editor's layout,
// history and saving, and the host's side of the AI aids.
export * from "./model";
export * from "./codec";
export * from "./ops";
export * from "./clipboard";
export * from "./union";
export * from "./outline";
export * from "./refs";
export * from "./run";
export * from "./writes";
export * from "./layout";
export * from "./session";
export * from "./menu";
export * from "./reminderLinks";
export * from "./suggest";
export * from "./unionSave";
export * from "./splitFile";
export * from "./unionView";
export * from "./aiHost";
export { contributeMindmapReferences, mindmapReferenceSource, readMindmapFile, type MindmapReader, type RootMindmaps } from "./references";
export { contributeMindmapText, mindmapText } from "./text";
export { assistantMindmapCodec } from "./assistantCodec";
