// The file viewers' public face: what they contribute to the frame (the views of files and web
// pages, loaded lazily with the first file that opens), the file viewer itself for the other hosts
// of files, the frame that the views of other file kinds draw in, the web frame, the Markdown viewer with the resolvers that read a document's pictures
// from the workspace, and the small Markdown renderer for snippets.
export { contributeViewers } from "./contribute";
export { FileViewer, type FileViewerProps } from "./FileViewer";
export { FileFrame, type FileFrameProps } from "./FileFrame";
export { WebFrameViewer, type WebFrameViewerProps } from "./link/WebFrameViewer";
export type { HtmlViewMode, KindViewerProps } from "./types";
export { MarkdownViewer, type MarkdownViewerProps } from "./markdown/MarkdownViewer";
export type { MarkdownRewriteArgs } from "./markdown/MarkdownAnnotate";
export { MarkdownSnippet, type MarkdownSnippetProps } from "./markdown/MarkdownSnippet";
export { useWorkspaceResolvers, type MarkdownResolvers } from "./markdown/useWorkspaceResolvers";
export { MermaidBlock } from "./markdown/MermaidBlock";
export { CodeBlock } from "./markdown/CodeBlock";
export { isMermaid, languageOf } from "./markdown/viewerParts";
