// The editor's five link extensions, each a ProseMirror plugin of decorations and widgets under
// its own key: the stored Markdown never changes because of them.
import { createExtension } from "@blocknote/core";

import { audioEmbedPlugin } from "./audioEmbed";
import type { LinkContext } from "./context";
import { imageEmbedPlugin } from "./imageEmbed";
import { linkPreviewPlugin } from "./linkPreview";
import { mermaidEmbedPlugin } from "./mermaidEmbed";
import { wikilinkPlugin } from "./wikilink";

export { caretBlockExtension } from "./caretBlock";
export { createLinkContext, type LinkContext } from "./context";

export function linkExtensions(ctx: LinkContext) {
  return [
    createExtension({ key: "orvWikilink", prosemirrorPlugins: [wikilinkPlugin(ctx)] }),
    createExtension({ key: "orvImageEmbed", prosemirrorPlugins: [imageEmbedPlugin(ctx)] }),
    createExtension({ key: "orvMermaidEmbed", prosemirrorPlugins: [mermaidEmbedPlugin(ctx)] }),
    createExtension({ key: "orvAudioEmbed", prosemirrorPlugins: [audioEmbedPlugin(ctx)] }),
    createExtension({ key: "orvLinkPreview", prosemirrorPlugins: [linkPreviewPlugin(ctx)] }),
  ];
}
