// The file viewers' models and rules (no React): what each kind of workspace file is shown as.
// (The annotate modes' rules, `htmlAnnotate` with its HTML parser and `markdownAnnotate`, are
// imported by their viewers directly, so that the parser loads with the HTML viewer alone.)
export * from "./types";
export { decodeText } from "./text";
export { highlightCode } from "./highlight";
export { CODE_LANGUAGES, codeLanguageOf, type CodeLanguage } from "./languages";
export * from "./markdown";
export * from "./markdownCards";
export { renderMermaid } from "./mermaid";
export * from "./canvas";
export * from "./canvasView";
export { readLinkFile, type LinkTarget } from "./link";
export { delimiterOf, parseDelimited, tableOf, type Table } from "./csv";
export { fileMime, mediaType } from "./mime";
