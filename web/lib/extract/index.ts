// Plain text from PDF, Office and Hangul files, the kinds whose subsystems register a route (mind
// maps), and any text file.
export { extractText, extractTextFromBytes, registerTextRoute, type TextRoute } from "./extract";
export { finishText, MAX_TEXT } from "./finish";
export { MAX_PDF_CHARS, MAX_PDF_PAGES, pdfText } from "./pdf";
export { PART_LIMIT } from "./office";
export { SECTION_LIMIT, readCompoundFile } from "./hwp";
export { decodeEntities, elements, elementTexts, splitAt, numberedParts, partNumber } from "./xml";
