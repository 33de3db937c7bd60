// Link previews: a text block that is one bare web address gets a card after it (once per address
// in the note): a Figma card for Figma files, else a link card. A Figma link in running text is
// only styled.
import type { Node as PMNode } from "@tiptap/pm/model";
import { PluginKey } from "@tiptap/pm/state";
import { Decoration } from "@tiptap/pm/view";

import { figmaHosts, parseFigmaLink } from "@/lib/links";

import { bareUrlOf } from "../../../lib/editor/embeds";
import { blockPlugin } from "./blockPlugin";
import type { LinkContext } from "./context";
import { figmaCard, linkCard } from "./linkCards";
import { blockText, isCode } from "./text";

export const linkPreviewKey = new PluginKey("orvLinkPreview");

type Item = { card: string } | { figma: [number, number] };

// Figma's hosts, read once for all the blocks drawn in one go (a long note's first drawing reads
// every block), and again from the next task on.
let passHosts: string[] | null = null;
function hostsNow(): string[] {
  if (!passHosts) {
    passHosts = figmaHosts();
    queueMicrotask(() => (passHosts = null));
  }
  return passHosts;
}

function scan(node: PMNode): Item[] {
  if (isCode(node)) return [];
  const text = blockText(node);
  const bare = text.includes("://") ? bareUrlOf(text) : null;
  if (bare) return [{ card: bare }];
  const out: Item[] = [];
  node.forEach((child, offset) => {
    const href = child.isText ? child.marks.find((m) => m.type.name === "link")?.attrs.href : null;
    if (typeof href !== "string") return;
    if (parseFigmaLink(href, hostsNow())) out.push({ figma: [offset, offset + child.nodeSize] });
  });
  return out;
}

export function linkPreviewPlugin(ctx: LinkContext) {
  return blockPlugin<Item>({
    key: linkPreviewKey,
    scan,
    identity: (item) => ("card" in item ? item.card : ""),
    decorate({ node, pos, items, ordinals }) {
      const out: Decoration[] = [];
      items.forEach((item, i) => {
        if ("figma" in item) {
          out.push(Decoration.inline(pos + 1 + item.figma[0], pos + 1 + item.figma[1], { class: "orv-figmalink" }, {}));
          return;
        }
        if (ordinals[i] !== 0) return;
        const url = item.card;
        const figma = parseFigmaLink(url, hostsNow());
        out.push(
          Decoration.widget(pos + node.nodeSize, () => (figma ? figmaCard(ctx, figma) : linkCard(ctx, url)), {
            key: `lp:${url}`,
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
