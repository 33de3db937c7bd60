"use client";
// A Markdown file shown by the file viewer (outside the note editor): rendered under its name
// without the extension, its pictures read from the workspace beside it.
import { stemOf } from "@/lib/workspace";

import type { KindViewerProps } from "../types";
import { MarkdownViewer } from "./MarkdownViewer";
import { useWorkspaceResolvers } from "./useWorkspaceResolvers";

export function MarkdownFile({ entry, root, text }: KindViewerProps) {
  const { resolveEmbed, resolveImage } = useWorkspaceResolvers(root, entry.relPath);
  return <MarkdownViewer text={text} title={stemOf(entry.name)} resolveEmbed={resolveEmbed} resolveImage={resolveImage} mode="render" />;
}

export default MarkdownFile;
