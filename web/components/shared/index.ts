export * from "./FileBadge";
export * from "./Avatar";
export * from "./LinkThumb";
export * from "./NotePreview";
export * from "./IconButton";
export { AiEditBox, Sparkle } from "./AiEditBox";
export { AI_BOX_WIDTH, aiBoxPosition, quotedSelection, type Rect as AiBoxRect } from "./aiBox";
export { PasswordField, type PasswordFieldProps } from "./PasswordField";
export { useEscapeClose } from "./useEscapeClose";
