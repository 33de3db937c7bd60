// The raw block: a construct the editor cannot show as blocks without losing something (HTML,
// comments, reference and footnote definitions, tables with merged cells, component tags) kept as
// its Markdown source, shown as such and editable as text. It is written back exactly as it reads.
// Its view is plain DOM: a long changelog holds hundreds of them, and a React view for each would
// cost more than the rest of the note's blocks together. A long source is shown in parts of some
// lines each, so that the parts out of view are not laid out (a README's HTML head can run to
// hundreds of lines).
import { createBlockSpec } from "@blocknote/core";

/** The block's texts; the editor sets them from the dictionary. */
export const rawText = { label: "Markdown source", edit: "Edit source", done: "Done" };

function element<K extends keyof HTMLElementTagNameMap>(tag: K, className: string): HTMLElementTagNameMap[K] {
  const el = document.createElement(tag);
  el.className = className;
  return el;
}

const PART_LINES = 40;

/** Shows `source` in `pre`: as it is, or in parts of PART_LINES lines, with the same text. */
function showSource(pre: HTMLElement, source: string): void {
  const lines = source.split("\n");
  if (lines.length <= PART_LINES) {
    pre.textContent = source;
    return;
  }
  const parts = document.createDocumentFragment();
  for (let i = 0; i < lines.length; i += PART_LINES) {
    const part = element("div", "orv-raw__part");
    const end = Math.min(lines.length, i + PART_LINES);
    // A line end closing a part draws no line of its own.
    part.textContent = lines.slice(i, end).join("\n") + (end < lines.length ? "\n" : "");
    part.style.containIntrinsicSize = `auto ${((end - i) * 1.45).toFixed(2)}em`;
    parts.append(part);
  }
  pre.replaceChildren(parts);
}

export const createRaw = createBlockSpec(
  {
    type: "raw",
    propSchema: { source: { default: "" } },
    content: "none",
  },
  {
    render(block, editor) {
      // The block this view shows now: a view is kept for whichever raw block comes to stand in its place.
      const getPos = this.renderType === "nodeView" ? this.props.getPos : undefined;
      const blockId = (): string => {
        const pos = getPos?.();
        const id = typeof pos === "number" ? editor.prosemirrorState.doc.resolve(pos).node().attrs.id : undefined;
        return typeof id === "string" ? id : block.id;
      };
      let source = block.props.source;
      const dom = element("div", "orv-raw");
      dom.dataset.raw = "";
      const head = element("div", "orv-raw__head");
      head.contentEditable = "false";
      const label = element("span", "orv-raw__label");
      label.textContent = rawText.label;
      const toggle = element("button", "orv-raw__edit");
      toggle.type = "button";
      head.append(label, toggle);
      const shown = element("pre", "orv-raw__source");
      dom.append(head, shown);
      let input: HTMLTextAreaElement | null = null;

      const show = () => {
        toggle.textContent = input ? rawText.done : rawText.edit;
        if (!input) showSource(shown, source);
      };
      const stopEditing = () => {
        if (!input) return;
        const was = input;
        input = null;
        was.replaceWith(shown);
        show();
      };
      const startEditing = () => {
        if (input) return;
        const field = element("textarea", "orv-raw__input");
        field.value = source;
        field.spellcheck = false;
        field.rows = Math.min(30, source.split("\n").length + 1);
        field.addEventListener("input", () => {
          source = field.value;
          editor.updateBlock(blockId(), { props: { source } });
        });
        field.addEventListener("blur", () => {
          if (input === field) stopEditing();
        });
        field.addEventListener("keydown", (e) => {
          if (e.key === "Escape") stopEditing();
        });
        input = field;
        shown.replaceWith(field);
        show();
        field.focus();
      };
      toggle.addEventListener("mousedown", (e) => e.preventDefault());
      // Whether the editor takes input is read when the button is used: the view is made before
      // the editor is.
      toggle.addEventListener("click", () => (input ? stopEditing() : editor.isEditable && startEditing()));
      show();

      // The editing library's view of a node, as much of it as this block gives.
      const view = {
        dom,
        // A change of the source (typed here, or undone) keeps the view and what is being typed in it.
        update(node: { type: { name: string }; attrs: Record<string, unknown> }): boolean {
          if (node.type.name !== "raw") return false;
          const next = String(node.attrs.source ?? "");
          if (next !== source) {
            source = next;
            if (input) input.value = next;
            // The block's wrapper names its props, as the library writes them.
            const wrapper = dom.parentElement;
            if (wrapper) {
              if (next === "") wrapper.removeAttribute("data-source");
              else wrapper.setAttribute("data-source", next);
            }
            show();
          }
          return true;
        },
        // Keys, clicks and typing in the source field and the button are theirs, not the editor's.
        stopEvent: (event: Event) => event.target instanceof Node && (head.contains(event.target) || !!input?.contains(event.target)),
        ignoreMutation: () => true,
      };
      return view;
    },
    toExternalHTML(block) {
      const dom = document.createElement("pre");
      dom.textContent = block.props.source;
      return { dom };
    },
  },
);
