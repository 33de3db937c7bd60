"use client";
// The callout block: an aside with an icon that cycles the variant, read from HTML figures and
// from block quotes starting with a "[!type]" marker, written out as such a block quote.
import { defaultProps } from "@blocknote/core";
import { createReactBlockSpec } from "@blocknote/react";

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

export const createCallout = createReactBlockSpec(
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
    render: ({ block, editor, contentRef }) => {
      const variant = block.props.variant;
      return (
        <aside className={`orv-callout orv-callout--${variant}`} data-variant={variant}>
          <button
            type="button"
            className="orv-callout__icon"
            contentEditable={false}
            title={calloutText.cycle}
            aria-label={calloutText.cycle}
            onMouseDown={(e) => e.preventDefault()}
            onClick={() => editor.updateBlock(block, { props: { variant: nextCalloutVariant(variant), emoji: "" } })}
          >
            {calloutIcon(variant, block.props.emoji)}
          </button>
          <div className="orv-callout__body" ref={contentRef} />
        </aside>
      );
    },
    toExternalHTML: ({ block, contentRef }) => (
      <blockquote className="orv-callout-md" data-callout={block.props.variant}>
        <p>{`[!${block.props.variant}]${block.props.emoji ? ` ${block.props.emoji}` : ""}`}</p>
        <p ref={contentRef} />
      </blockquote>
    ),
  },
);
