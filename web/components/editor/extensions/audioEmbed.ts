// Audio players: the first link to an audio file in a text block gets a player after the block,
// once per file in the note, with the file resolved by the host; with the host's minutes action,
// a button that hands it the link.
import type { Node as PMNode } from "@tiptap/pm/model";
import { PluginKey } from "@tiptap/pm/state";
import { Decoration } from "@tiptap/pm/view";

import { isAudioHref } from "../../../lib/editor/embeds";
import { blockPlugin } from "./blockPlugin";
import { audioType, element, type LinkContext, resolvedUrl, widgetButton, widgetRoot } from "./context";
import { isCode } from "./text";

export const audioEmbedKey = new PluginKey("orvAudioEmbed");

/** The first link of the block whose target is an audio file. */
function firstAudioLink(node: PMNode): Array<{ href: string }> {
  if (isCode(node)) return [];
  let found: string | null = null;
  node.forEach((child) => {
    if (found != null || !child.isText) return;
    for (const mark of child.marks) {
      const href = mark.type.name === "link" ? mark.attrs.href : null;
      if (typeof href === "string" && isAudioHref(href)) {
        found = href;
        return;
      }
    }
  });
  return found != null ? [{ href: found }] : [];
}

function player(ctx: LinkContext, href: string): HTMLElement {
  const root = widgetRoot("div", "orv-audio-embed");
  const audio = element("audio", "orv-audio-embed__player");
  audio.controls = true;
  audio.preload = "metadata";
  root.append(audio);
  const minutes = ctx.latest.current.onAudioMinutes;
  if (minutes) {
    const title = ctx.t.current("editor.audio.minutes");
    root.append(widgetButton("orv-audio-embed__btn", title, () => void Promise.resolve(minutes(href)).catch(() => {}), title));
  }
  const failed = () => {
    if (!root.contains(audio)) return;
    audio.remove();
    root.prepend(element("span", "orv-audio-embed__error", ctx.t.current("editor.audio.loadError")));
  };
  audio.addEventListener("error", failed);
  const resolve = ctx.latest.current.resolveAttachment;
  void resolvedUrl(ctx, `audio:${href}`, () => resolve?.(href), audioType(href)).then((url) => {
    if (url) audio.src = url;
    else failed();
  });
  return root;
}

export function audioEmbedPlugin(ctx: LinkContext) {
  return blockPlugin<{ href: string }>({
    key: audioEmbedKey,
    scan: firstAudioLink,
    identity: ({ href }) => href,
    decorate({ node, pos, items, ordinals }) {
      if (ordinals[0] !== 0) return [];
      const { href } = items[0];
      return [
        Decoration.widget(pos + node.nodeSize, () => player(ctx, href), {
          key: `audio:${href}`,
          side: 1,
          ignoreSelection: true,
          stopEvent: () => true,
        }),
      ];
    },
  });
}
