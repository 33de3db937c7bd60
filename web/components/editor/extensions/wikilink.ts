// Wiki links: "[[target]]" and "[[target|label]]" show their label as a link; the whole link is
// shown as written while the selection touches it. Ctrl+click (⌘ on Apple platforms) follows it.
import { PluginKey } from "@tiptap/pm/state";
import { Decoration } from "@tiptap/pm/view";

import { followKeyLabel, wikiLinkAt, wikiLinksIn, type WikiMatch } from "../../../lib/editor/embeds";
import { blockPlugin } from "./blockPlugin";
import type { LinkContext } from "./context";
import { blockText, isCode } from "./text";

export const wikilinkKey = new PluginKey("orvWikilink");

const followKey = () => (typeof navigator === "undefined" ? "Ctrl" : followKeyLabel(navigator.platform ?? "", navigator.userAgent ?? ""));

export function wikilinkPlugin(ctx: LinkContext) {
  const scan = (node: Parameters<typeof blockText>[0]) => (isCode(node) ? [] : wikiLinksIn(blockText(node)));
  return blockPlugin<WikiMatch>({
    key: wikilinkKey,
    scan,
    // the links the selection touches: they are drawn raw
    focus(state, itemsOf) {
      const { from, to } = state.selection;
      const touched: Array<[number, number]> = [];
      state.doc.nodesBetween(from, to, (node, pos) => {
        if (!node.isTextblock) return true;
        for (const m of itemsOf(node)) {
          const a = pos + 1 + m.from;
          const b = pos + 1 + m.to;
          if (from <= b && to >= a) touched.push([a, b]);
        }
        return false;
      });
      if (touched.length === 0) return null;
      return { from: touched[0][0], to: touched[touched.length - 1][1], key: touched.map((r) => r.join("-")).join(",") };
    },
    decorate({ pos, items, state }) {
      const { from, to } = state.selection;
      const hint = ctx.t.current("editor.wikilink.hint", { key: followKey() });
      const out: Decoration[] = [];
      const base = pos + 1;
      for (const m of items) {
        const a = base + m.from;
        const b = base + m.to;
        const attrs = { "data-wikilink": m.target, title: `${m.target}\n${hint}` };
        if (from <= b && to >= a) out.push(Decoration.inline(a, b, { ...attrs, class: "orv-wikilink orv-wikilink--raw" }));
        else if (m.labelFrom === m.labelTo) out.push(Decoration.inline(a, b, { ...attrs, class: "orv-wikilink" }));
        else {
          out.push(Decoration.inline(a, base + m.labelFrom, { ...attrs, class: "orv-wikilink__mark" }));
          out.push(Decoration.inline(base + m.labelFrom, base + m.labelTo, { ...attrs, class: "orv-wikilink" }));
          out.push(Decoration.inline(base + m.labelTo, b, { ...attrs, class: "orv-wikilink__mark" }));
        }
      }
      return out;
    },
    props: {
      handleDOMEvents: {
        // with Ctrl (⌘) held, a press inside a link follows it and goes no further
        mousedown(view, event) {
          if (!(event.ctrlKey || event.metaKey) || event.button !== 0) return false;
          const hit = view.posAtCoords({ left: event.clientX, top: event.clientY });
          if (!hit) return false;
          const $pos = view.state.doc.resolve(hit.pos);
          if (!$pos.parent.isTextblock) return false;
          const link = wikiLinkAt(scan($pos.parent), $pos.parentOffset);
          const follow = ctx.latest.current.onFollowLink;
          if (!link || !follow) return false;
          event.preventDefault();
          void Promise.resolve()
            .then(() => follow(link.target))
            .catch(() => {});
          return true;
        },
      },
    },
  });
}
