// Source-preserving reading and writing of a note's Markdown body.
export { blocksText, parseSegments, rawBlock, RAW_TYPE, type MarkdownParser, type ParsedBlock } from "./blocks";
export { followConventions, SourceDocument, type DocNode, type Group } from "./document";
export { layoutOf, type Conventions, type Layout, type Segment } from "./layout";
export { escapeBlock } from "./escape";
export { blockMarkdown, exportedBlock, itemSpacing, type BlockExporter, type ExportableBlock, type ItemSpacing } from "./export";
export { blocksFromTokens } from "./tokens";
export { NodeBuilder, replaceDocument } from "./nodes";
export { fingerprint, LoadAborted, loadForBlocks, loadFromMarkdown, type LoadSignal } from "./load";
