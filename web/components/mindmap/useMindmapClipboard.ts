import type { ClipboardEvent } from "react";

import { branchOutline, CLIPBOARD_TYPE, makeBranch, parseBranch, pasteBranch, serializeBranch } from "@/lib/mindmap";

import type { MindmapEditorModel } from "./useMindmapEditor";

// the last branch copied in any map of this window, for a clipboard that kept only the text
let remembered: { outline: string; json: string } | null = null;

const inField = (e: ClipboardEvent) => !!(e.target as Element).closest?.("input, textarea, [contenteditable='true']");

/**
 * Copy and paste of branches on the stage: copying puts the outline as plain text and the branch
 * in its own type, and remembers both; pasting takes the branch type, else the remembered branch
 * when the text is its outline, read with the same limits either way.
 */
export function useMindmapClipboard(m: MindmapEditorModel) {
  const onCopy = (e: ClipboardEvent<HTMLElement>) => {
    if (inField(e) || !m.selected) return;
    const branch = makeBranch(m.sheet, m.selected);
    if (!branch) return;
    const outline = branchOutline(branch.topic);
    const json = serializeBranch(branch);
    e.clipboardData.setData("text/plain", outline);
    e.clipboardData.setData(CLIPBOARD_TYPE, json);
    remembered = { outline, json };
    e.preventDefault();
  };
  const onPaste = (e: ClipboardEvent<HTMLElement>) => {
    if (inField(e) || !m.editable) return;
    const typed = e.clipboardData.getData(CLIPBOARD_TYPE);
    const text = typed || (remembered && e.clipboardData.getData("text/plain") === remembered.outline ? remembered.json : "");
    const branch = text ? parseBranch(text) : null;
    if (!branch) return;
    e.preventDefault();
    const target = m.selected ?? m.sheet.root.id;
    m.changeSheet((s) => pasteBranch(s, target, branch));
    m.select(target);
  };
  return { onCopy, onPaste };
}
