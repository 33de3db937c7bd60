// The file viewers' models and rules (no React): what each kind of workspace file is shown as.
export * from "./types";
export { decodeText } from "./text";
export { highlightCode } from "./highlight";
export { readLinkFile, type LinkTarget } from "./link";
export { delimiterOf, parseDelimited, tableOf, type Table } from "./csv";
export { fileMime, mediaType } from "./mime";
