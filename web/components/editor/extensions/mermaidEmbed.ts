// Mermaid code blocks show their diagram in place of the code, unless the selection is inside the
// block; the diagram's edit button puts the cursor back into the code.
import type { Node as PMNode } from "@tiptap/pm/model";
import { PluginKey } from "@tiptap/pm/state";
import { Decoration, type EditorView } from "@tiptap/pm/view";

import { fnv1a, isMermaidLanguage, mermaidWidgetKey } from "../../../lib/editor/embeds";
import { blockPlugin } from "./blockPlugin";
import { element, type LinkContext, widgetButton, widgetRoot } from "./context";
import { revealBefore } from "./imageEmbed";

export const mermaidEmbedKey = new PluginKey("orvMermaidEmbed");

const isMermaidBlock = (node: PMNode) => node.type.name === "codeBlock" && isMermaidLanguage(node.attrs.language);

function diagram(ctx: LinkContext, source: string, view: EditorView, getPos: () => number | undefined): HTMLElement {
  const t = ctx.t.current;
  const root = widgetRoot("div", "orv-mermaid-embed");
  root.setAttribute("role", "figure");
  root.setAttribute("aria-label", t("editor.mermaid.diagram"));
  const surface = element("div", "orv-mermaid-embed__surface", t("editor.mermaid.loading"));
  const edit = widgetButton("orv-mermaid-embed__edit", t("editor.mermaid.editSource"), () => revealBefore(view, getPos(), true));
  root.append(surface, edit);
  const fail = (text: string) => {
    root.classList.add("orv-mermaid-embed--error");
    surface.textContent = text;
  };
  if (source.trim() === "") {
    fail(t("editor.mermaid.empty"));
    return root;
  }
  ctx.diagrams += 1;
  const id = `orvMermaid${ctx.diagrams}`;
  // the viewers' face (with the diagram library behind it) loads with the first diagram
  import("@/lib/viewers").then(({ renderMermaid }) => renderMermaid(source, id)).then(
    (svg) => {
      if (surface.isConnected) surface.innerHTML = svg;
    },
    () => fail(t("editor.mermaid.renderError")),
  );
  return root;
}

/** Whether the selection's start lies inside the block at `pos`. */
function selectionInside(state: { selection: { $from: { depth: number; before(d: number): number } } }, pos: number): boolean {
  const { $from } = state.selection;
  for (let d = $from.depth; d > 0; d--) if ($from.before(d) === pos) return true;
  return false;
}

export function mermaidEmbedPlugin(ctx: LinkContext) {
  return blockPlugin<{ source: string }>({
    key: mermaidEmbedKey,
    scan: (node) => (isMermaidBlock(node) ? [{ source: node.textContent }] : []),
    identity: ({ source }) => `${source.length}:${fnv1a(source)}`,
    focus(state) {
      const { $from } = state.selection;
      for (let d = $from.depth; d > 0; d--) {
        const node = $from.node(d);
        if (isMermaidBlock(node)) return { from: $from.before(d), to: $from.after(d), key: String($from.before(d)) };
      }
      return null;
    },
    decorate({ node, pos, items, ordinals, state }) {
      if (selectionInside(state, pos)) return [];
      const end = pos + node.nodeSize;
      const { source } = items[0];
      return [
        Decoration.node(pos, end, { class: "orv-mermaid-embed__source--hidden" }, {}),
        Decoration.widget(end, (view, getPos) => diagram(ctx, source, view, getPos), {
          key: mermaidWidgetKey(source, ordinals[0]),
          side: 1,
          ignoreSelection: true,
          stopEvent: () => true,
        }),
      ];
    },
  });
}
