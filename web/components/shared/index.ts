export * from "./FileBadge";
export * from "./Avatar";
export * from "./LinkThumb";
export * from "./NotePreview";
export * from "./IconButton";
