// The callout block: an aside with an icon that cycles the variant, read from HTML figures and
// from block quotes starting with a "[!type]" marker, written out as such a block quote. Its view
// is plain DOM, as the library's own blocks are: a React view would lay out the whole note each
// time one is shown.
import { createBlockSpec, defaultProps } from "@blocknote/core";

import { calloutIcon, calloutVariantOfIcon, nextCalloutVariant, parseCalloutMarker, type CalloutVariant } from "../../lib/editor/callout";

/** The tooltip of the icon button; the editor sets it from the dictionary. */
export const calloutText = { cycle: "Change callout type" };

function firstTextNode(el: Node): Text | null {
  const walker = el.ownerDocument!.createTreeWalker(el, NodeFilter.SHOW_TEXT);
  let node = walker.nextNode() as Text | null;
  while (node && node.data.replace(/\u00a0/g, " ").trim() === "") node = walker.nextNode() as Text | null;
  return node;
}

/** Reads a figure.callout; drops its icon child and unwraps a lone div or p. */
function parseFigure(el: HTMLElement): { variant: CalloutVariant; emoji: string } {
  const first = el.firstElementChild;
  const icon = (first?.textContent ?? "").trim();
  if (first && el.children.length >= 2) first.remove();
  if (el.children.length === 1 && /^(?:DIV|P)$/.test(el.children[0].tagName)) {
    const only = el.children[0];
    only.replaceWith(...Array.from(only.childNodes));
  }
  return { variant: calloutVariantOfIcon(icon), emoji: icon };
}

/** Reads a block quote with a marker; removes the marker (and icon) from its first text. */
function parseMarkedQuote(el: HTMLElement): { variant: CalloutVariant; emoji: string } | undefined {
  const text = (el.textContent ?? "").replace(/\u00a0/g, " ");
  const marker = parseCalloutMarker(text.replace(/^\s+/, ""));
  if (!marker) return undefined;
  const node = firstTextNode(el);
  if (!node) return undefined;
  const data = node.data.replace(/\u00a0/g, " ");
  const lead = data.length - data.replace(/^\s+/, "").length;
  const own = parseCalloutMarker(data.slice(lead));
  if (!own) return undefined;
  node.data = data.slice(lead + own.length);
  const para = el.querySelector("p");
  if (para && (para.textContent ?? "").trim() === "" && !para.querySelector("br, img")) para.remove();
  else if (node.data === "" && node.nextSibling?.nodeName === "BR") node.nextSibling.remove();
  return { variant: marker.variant, emoji: marker.emoji };
}

export const createCallout = createBlockSpec(
  {
    type: "callout",
    propSchema: {
      textAlignment: defaultProps.textAlignment,
      variant: { default: "note" },
      emoji: { default: "" },
    },
    content: "inline",
  },
  {
    runsBefore: ["quote"],
    parse: (el) => {
      if (el.tagName === "FIGURE" && el.classList.contains("callout")) return parseFigure(el);
      if (el.tagName === "BLOCKQUOTE") return parseMarkedQuote(el);
      return undefined;
    },
    render(block, editor) {
      const variant = block.props.variant;
      const dom = document.createElement("aside");
      dom.className = `orv-callout orv-callout--${variant}`;
      dom.dataset.variant = variant;
      const icon = document.createElement("button");
      icon.type = "button";
      icon.className = "orv-callout__icon";
      icon.contentEditable = "false";
      icon.title = calloutText.cycle;
      icon.setAttribute("aria-label", calloutText.cycle);
      icon.textContent = calloutIcon(variant, block.props.emoji);
      icon.addEventListener("mousedown", (e) => e.preventDefault());
      // A change of variant makes the view anew, so the variant read here is the block's.
      icon.addEventListener("click", () => editor.updateBlock(block.id, { props: { variant: nextCalloutVariant(variant), emoji: "" } }));
      const body = document.createElement("div");
      body.className = "orv-callout__body";
      dom.append(icon, body);
      // Clicks on the icon are the button's, not the editor's.
      const stopEvent = (event: Event) => event.target instanceof Node && icon.contains(event.target);
      return { dom, contentDOM: body, stopEvent };
    },
    toExternalHTML(block) {
      const dom = document.createElement("blockquote");
      dom.className = "orv-callout-md";
      dom.dataset.callout = block.props.variant;
      const marker = document.createElement("p");
      marker.textContent = `[!${block.props.variant}]${block.props.emoji ? ` ${block.props.emoji}` : ""}`;
      const content = document.createElement("p");
      dom.append(marker, content);
      return { dom, contentDOM: content };
    },
  },
);
