// For test pages that render memos and snippets without loading every viewer: the Markdown
// snippet renderer on its own (the viewers' face brings all kinds' bundles with it).
export { MarkdownSnippet, type MarkdownSnippetProps } from "./markdown/MarkdownSnippet";
