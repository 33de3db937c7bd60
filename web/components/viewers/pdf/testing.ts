// The PDF viewer for page harnesses that mount it without the file viewer around it, and the
// window's pdf.js worker, to time an open with it started (and warmed, as the window starts it) or not.
export { PdfViewer } from "./PdfViewer";
export { startPdfWorker, stopPdfWorker, warmPdfWorker } from "./load";
