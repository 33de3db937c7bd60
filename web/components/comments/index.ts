export { contributeComments } from "./contribute";
export { CommentsPanel, type CommentsPanelProps } from "./CommentsPanel";
export { DocumentComments, fileTargetOf } from "./DocumentComments";
