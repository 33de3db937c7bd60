// What the file viewers contribute to the frame: the view of every workspace file that is not a
// note (notes stay with the editor; kinds whose subsystems register views of their own, as mind
// maps do, show there), and of web pages, and the renderer of Markdown snippets. Each kind's viewer loads with the first
// file of its kind; pdf.js's worker alone starts once the window is first idle, and draws a small
// page of its own, so that the first PDF opened waits neither for it nor for pdf.js's first run.
import { lazy } from "react";

import { loadPdfjs, startPdfWorkerWhenIdle } from "@/lib/viewers";
import { FILE_KINDS, registerDocumentView, registerSnippetRenderer } from "@/lib/workspace";

const FileView = lazy(() => import("./FileView").then((m) => ({ default: m.FileView })));
const MarkdownSnippet = lazy(() => import("./markdown/MarkdownSnippet").then((m) => ({ default: m.MarkdownSnippet })));
const WebPageView = lazy(() => import("./FileView").then((m) => ({ default: m.WebPageView })));

/** Registers the file and web-page views; answers the function that takes them out again. */
export function contributeViewers(): () => void {
  const undo = [
    registerDocumentView({ id: "files", kinds: FILE_KINDS.filter((k) => k !== "markdown"), component: FileView }),
    registerDocumentView({ id: "web", kinds: ["web"], component: WebPageView }),
    // memos and comments shown by other views (mind maps) render as the snippets here do
    registerSnippetRenderer({ id: "markdown", Snippet: MarkdownSnippet }),
    startPdfWorkerWhenIdle(() => loadPdfjs().then((pdf) => pdf.warmPdfWorker())),
  ];
  return () => undo.forEach((u) => u());
}
