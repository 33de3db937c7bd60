// Text typed into an empty block goes where the editor's caret is. After Enter the caret stands in
// the empty block the split made; a key typed before the page has drawn that block was inserted by
// the browser at the next place it could draw a caret, the start of the block after it (and the
// first key was sometimes lost). Text typed into an empty block that an edit of the document has
// just put the caret in is therefore inserted by the editor itself at its own caret. A caret the
// user (or the page) has placed since, by the browser's selection, is the browser's to type at, as
// is everything else (composition included).
import { createExtension } from "@blocknote/core";
import { Plugin, PluginKey } from "@tiptap/pm/state";

const key = new PluginKey("orvCaretBlock");

// How long after the edit that put it there the editor's caret is trusted over the browser's.
const FRESH_CARET_MS = 500;

export function caretBlockPlugin(): Plugin {
  // When an edit of the document last placed the caret; cleared when the caret moves without one.
  let placedAt = -Infinity;
  return new Plugin({
    key,
    view: () => ({
      update(view, prev) {
        if (view.state.doc !== prev.doc) placedAt = performance.now();
        else if (!view.state.selection.eq(prev.selection)) placedAt = -Infinity;
      },
    }),
    props: {
      handleDOMEvents: {
        beforeinput(view, event) {
          const e = event as InputEvent;
          if (e.inputType !== "insertText" || !e.data || e.isComposing || view.composing) return false;
          if (performance.now() - placedAt > FRESH_CARET_MS) return false;
          const { selection } = view.state;
          if (!selection.empty || !selection.$from.parent.isTextblock || selection.$from.parent.content.size !== 0) return false;
          e.preventDefault();
          view.dispatch(view.state.tr.insertText(e.data).scrollIntoView());
          return true;
        },
      },
    },
  });
}

export const caretBlockExtension = () => createExtension({ key: "orvCaretBlock", prosemirrorPlugins: [caretBlockPlugin()] });
