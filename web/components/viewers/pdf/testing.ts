// The PDF viewer for page harnesses that mount it without the file viewer around it.
export { PdfViewer } from "./PdfViewer";
