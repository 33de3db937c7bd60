// Image embeds: "![[picture.png]]" shows the picture after its source, resolved by the host among
// the note's attachment folders; the source shows as written while the cursor is inside it, and
// the picture's edit button puts the cursor there.
import { PluginKey, TextSelection } from "@tiptap/pm/state";
import { Decoration, type EditorView } from "@tiptap/pm/view";

import { imageEmbedsIn, type EmbedMatch } from "../../../lib/editor/embeds";
import { blockPlugin } from "./blockPlugin";
import { element, imageType, type LinkContext, resolvedUrl, widgetButton, widgetRoot } from "./context";
import { blockText, isCode } from "./text";

export const imageEmbedKey = new PluginKey("orvImageEmbed");

/** Moves the cursor to one position before a widget (at least 1), into the source it follows. */
export function revealBefore(view: EditorView, widgetPos: number | undefined, scroll = false): void {
  if (widgetPos == null) return;
  const doc = view.state.doc;
  const pos = Math.min(Math.max(1, widgetPos - 1), doc.content.size);
  let tr = view.state.tr.setSelection(TextSelection.near(doc.resolve(pos), -1));
  if (scroll) tr = tr.scrollIntoView();
  view.dispatch(tr);
  view.focus();
}

function picture(ctx: LinkContext, name: string, view: EditorView, getPos: () => number | undefined): HTMLElement {
  const root = widgetRoot("span", "orv-img-embed");
  const img = element("img", "orv-img-embed__img");
  img.alt = name;
  img.loading = "lazy";
  img.decoding = "async";
  const edit = widgetButton("orv-img-embed__edit", ctx.t.current("editor.image.editSource"), () => revealBefore(view, getPos()));
  root.append(img, edit);
  const failed = () => {
    if (!root.contains(img)) return;
    img.remove();
    root.insertBefore(element("span", "orv-img-embed__error", ctx.t.current("editor.image.loadError", { name })), edit);
  };
  img.addEventListener("error", failed);
  const { resolveEmbed, relPath } = ctx.latest.current;
  void resolvedUrl(ctx, `embed:${name}`, () => resolveEmbed?.(relPath ?? "", name), imageType(name)).then((url) => {
    if (url) img.src = url;
    else failed();
  });
  return root;
}

export function imageEmbedPlugin(ctx: LinkContext) {
  return blockPlugin<EmbedMatch>({
    key: imageEmbedKey,
    scan: (node) => (isCode(node) ? [] : imageEmbedsIn(blockText(node))),
    identity: (m) => m.name,
    // the embed the cursor is strictly inside shows as written
    focus(state, itemsOf) {
      const { $from, from } = state.selection;
      if (!$from.parent.isTextblock) return null;
      const start = $from.start();
      const m = itemsOf($from.parent).find((e) => start + e.from < from && from < start + e.to);
      return m ? { from: start + m.from, to: start + m.to, key: String(start + m.from) } : null;
    },
    decorate({ pos, items, ordinals, state }) {
      const { from } = state.selection;
      const out: Decoration[] = [];
      items.forEach((m, i) => {
        const a = pos + 1 + m.from;
        const b = pos + 1 + m.to;
        if (a < from && from < b) return;
        out.push(Decoration.inline(a, b, { class: "orv-img-embed__src" }, {}));
        out.push(
          Decoration.widget(b, (view, getPos) => picture(ctx, m.name, view, getPos), {
            key: `img:${m.name}:${ordinals[i]}`,
            side: 1,
            ignoreSelection: true,
            stopEvent: () => true,
          }),
        );
      });
      return out;
    },
  });
}
