// The HTML viewer itself, for test pages that mount it without the file viewer around it.
export { HtmlViewer } from "./HtmlViewer";
