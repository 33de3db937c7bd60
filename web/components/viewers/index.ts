// The file viewers' public face: the Markdown viewer and the resolvers that read a document's
// pictures from the workspace, and the small Markdown renderer for snippets.
export type { KindViewerProps } from "./types";
export { MarkdownViewer, type MarkdownViewerProps } from "./markdown/MarkdownViewer";
export { MarkdownSnippet, type MarkdownSnippetProps } from "./markdown/MarkdownSnippet";
export { useWorkspaceResolvers, type MarkdownResolvers } from "./markdown/useWorkspaceResolvers";
