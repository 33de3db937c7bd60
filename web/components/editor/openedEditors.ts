import type { BlockNoteEditor } from "@blocknote/core";
import { afterEach } from "vitest";

/**
 * The editors a test file opens: each is taken down after its case, so none of its deferred DOM
 * reads runs after the test environment is gone. Push every editor a case creates.
 */
export function openedEditors(): BlockNoteEditor<never, never, never>[] {
  const opened: BlockNoteEditor<never, never, never>[] = [];
  afterEach(() => {
    for (const editor of opened.splice(0)) {
      editor.unmount();
      editor._tiptapEditor.destroy();
    }
    document.body.replaceChildren();
  });
  return opened;
}
