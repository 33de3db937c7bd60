// Text typed into an empty block goes where the editor's caret is. After Enter the caret stands in
// the empty block the split made; a key typed before the page has drawn that block was inserted by
// the browser at the next place it could draw a caret, the start of the block after it (and the
// first key was sometimes lost). Text typed into an empty block is therefore inserted by the
// editor itself at its own caret; everything else (composition included) is left to the browser.
import { createExtension } from "@blocknote/core";
import { Plugin, PluginKey } from "@tiptap/pm/state";

const key = new PluginKey("orvCaretBlock");

export function caretBlockPlugin(): Plugin {
  return new Plugin({
    key,
    props: {
      handleDOMEvents: {
        beforeinput(view, event) {
          const e = event as InputEvent;
          if (e.inputType !== "insertText" || !e.data || e.isComposing || view.composing) return false;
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
