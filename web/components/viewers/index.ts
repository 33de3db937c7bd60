// The file viewers' public face: what they contribute to the frame (the views of files and web
// pages, loaded lazily with the first file that opens), the file viewer itself for the other hosts
// of files, and the web frame.
export { contributeViewers } from "./contribute";
export { FileViewer, type FileViewerProps } from "./FileViewer";
export { WebFrameViewer, type WebFrameViewerProps } from "./link/WebFrameViewer";
export type { KindViewerProps } from "./types";
