// The editor's own keys: Ctrl/Cmd+A in the body selects the whole document (the library's would
// stop at the block), never the page.
import type { KeyboardEvent } from "react";

import type { EditorInstance } from "../schema";

export function useKeyboard(editor: EditorInstance) {
  const onKeyDownCapture = (e: KeyboardEvent) => {
    if (!(e.ctrlKey || e.metaKey) || e.shiftKey || e.altKey || e.key.toLowerCase() !== "a") return;
    const target = e.target as HTMLElement;
    if (target.closest("input, textarea") || !target.closest(".bn-editor")) return;
    e.preventDefault();
    e.stopPropagation();
    editor._tiptapEditor.commands.selectAll();
  };
  return { onKeyDownCapture };
}
