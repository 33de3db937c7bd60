// A code editor's own search panel, opened from outside the editor (loaded with the first use).
import { openSearchPanel } from "@codemirror/search";
import { EditorView } from "@codemirror/view";

export function openEditorSearch(editor: Element): void {
  const view = editor instanceof HTMLElement ? EditorView.findFromDOM(editor) : null;
  if (view) openSearchPanel(view);
}
