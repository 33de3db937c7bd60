// The link digest: the web and video links of the workspace's notes, their previews, the model's
// summary of each in the digest folder, and the index note.
export * from "./model";
export * from "./run";
export * from "./hooks";
