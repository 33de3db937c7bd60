// The office viewers for page harnesses, which mount them without the file viewer around them.
export { DocxViewer } from "./DocxViewer";
export { PptxViewer } from "./PptxViewer";
export { XlsxViewer } from "./XlsxViewer";
