// The file viewers' models and rules (no React): what each kind of workspace file is shown as.
// (The annotate modes' rules, `htmlAnnotate` with its HTML parser and `markdownAnnotate`, are
// imported by their viewers directly, so that the parser loads with the HTML viewer alone.)
export * from "./types";
export { keepLineEnds } from "./text";
// the workspace reads these too; the viewers' own names for them stay
export { base64ToText as decodeText, readLinkFile, type LinkFileTarget as LinkTarget } from "@/lib/workspace";
export { highlightCode } from "./highlight";
export { CODE_LANGUAGES, codeLanguageOf, type CodeLanguage } from "./languages";
export * from "./markdown";
export * from "./markdownCards";
export { renderMermaid } from "./mermaid";
export * from "./canvas";
export * from "./canvasView";
export { delimiterOf, parseDelimited, tableOf, type Table } from "./csv";
export { fileMime, mediaType } from "./mime";
export { ZIP_BUDGET, ZipBudgetError, ZipReadError, isZip, openZip, readZipDirectory, storedZip, toJSZip, type ZipBudget, type ZipEntry } from "@/lib/zip";
export { INDEXED_PALETTE, OFFICE_THEME, applyTint, sheetColor, type SheetColor } from "./colors";
export { columnNumber, parseAddress, parseRange, scanSheet, type CellRange, type SheetScan } from "./sheetXml";
export {
  MAX_SHOWN_CELLS,
  MAX_SHOWN_COLUMNS,
  MAX_SHOWN_ROWS,
  cellStyle,
  cellText,
  largeSheetNote,
  loadNumberFormatter,
  readWorkbook,
  rowGroups,
  columnPixels,
  sheetCaps,
  sheetView,
  type CellStyle,
  type NumberFormatter,
  type SheetCell,
  type SheetView,
  type WorkbookView,
} from "./workbook";
export { extractSlides, readPresentation, slideParagraphs, slidePictureParts, type Slide } from "./slides";
export { DOC_ID_PREFIX, docxToHtml, sanitizeDocumentHtml } from "./docx";
export { pdfAssets, type PdfAssets } from "./pdf";
/** pdf.js with the window's shared worker, loaded on first use. */
export const loadPdfjs = () => import("./pdfjs");
export { PDF_WORKER_IDLE_TIMEOUT_MS, PDF_WORKER_START_DELAY_MS, startPdfWorkerWhenIdle } from "./pdfWorkerStart";
