// The peers of the benchmarks of whole views: a view's first screen, taken from the page once it
// was painted, drawn again as plain elements by React (the same elements with the same classes,
// attributes and text, under the same style sheets), with none of the view's own work (no state,
// no queries, no layout of data, no components). Timing both from mounting to the frame after the
// first paint leaves the view's own cost in the ratio. (No JSX: see menu-shortcuts.ts.)
import { createElement, type ReactNode } from "react";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";

/** An element of a painted screen: its tag, its attributes as React props, and its children. */
export interface PlainNode {
  tag: string;
  props: Record<string, unknown>;
  children: (PlainNode | string)[];
}

const RENAMED: Record<string, string> = { class: "className", for: "htmlFor", tabindex: "tabIndex", readonly: "readOnly", maxlength: "maxLength" };

function styleObject(text: string): Record<string, string> {
  const out: Record<string, string> = {};
  for (const part of text.split(";")) {
    const at = part.indexOf(":");
    if (at < 0) continue;
    const name = part.slice(0, at).trim();
    if (!name) continue;
    // custom properties keep their name; others go camel-cased as React wants them
    out[name.startsWith("--") ? name : name.replace(/-([a-z])/g, (_, c: string) => c.toUpperCase())] = part.slice(at + 1).trim();
  }
  return out;
}

/** The element `el` as a plain tree (an svg keeps its drawing as markup, as the views set it). */
export function plainTree(el: Element): PlainNode {
  const props: Record<string, unknown> = {};
  for (const a of el.attributes) {
    if (a.name === "style") props.style = styleObject(a.value);
    else if (a.name === "value" && el.tagName === "INPUT") props.defaultValue = a.value;
    else if (a.name === "checked" || a.name === "disabled" || a.name === "hidden") props[a.name] = true;
    else props[RENAMED[a.name] ?? a.name] = a.value;
  }
  if (el instanceof HTMLInputElement && el.value) props.defaultValue = el.value;
  if (el instanceof HTMLTextAreaElement) props.defaultValue = el.value;
  if (el.namespaceURI === "http://www.w3.org/2000/svg") {
    props.dangerouslySetInnerHTML = { __html: el.innerHTML };
    return { tag: el.tagName, props, children: [] };
  }
  const children: (PlainNode | string)[] = [];
  if (!(el instanceof HTMLTextAreaElement))
    for (const n of el.childNodes) {
      if (n.nodeType === Node.TEXT_NODE) children.push(n.textContent ?? "");
      else if (n instanceof Element) children.push(plainTree(n));
    }
  return { tag: el.tagName.toLowerCase(), props, children };
}

/** A painted screen as plain elements, with the text it showed. */
export interface Shown {
  tree: PlainNode;
  text: string;
}

const draw = (node: PlainNode | string, key: number): ReactNode =>
  typeof node === "string" ? node : createElement(node.tag, { key, ...node.props }, ...(node.children.length ? node.children.map(draw) : []));

/**
 * Times `paint` the same way on every side of a benchmark: the garbage of reading the data is
 * collected first (gc() where the page has it), then `paint` runs at the start of a frame and the
 * time runs to the task after that frame was laid out and painted. So neither side is charged the
 * wait for the display's next frame (up to a frame's length, by chance of when it began), nor a
 * collection of what the harness read before it.
 */
export async function timeFirstPaint(paint: () => void): Promise<number> {
  (globalThis as { gc?: () => void }).gc?.();
  await new Promise((r) => requestAnimationFrame(r));
  const start = performance.now();
  paint();
  await new Promise((r) => setTimeout(r, 0));
  return performance.now() - start;
}

/**
 * Times drawing `tree` (taken with plainTree) in a full-page box `style`, as the view's harness
 * mounts it, with timeFirstPaint. Answers the milliseconds and the box, still on the page, for
 * counting; `done()` removes it.
 */
export async function timePlainTree(tree: PlainNode, style: string): Promise<{ ms: number; box: HTMLElement; done: () => void }> {
  const box = document.createElement("div");
  box.style.cssText = style;
  document.body.append(box);
  const reactRoot = createRoot(box);
  const ms = await timeFirstPaint(() => {
    flushSync(() => reactRoot.render(draw(tree, 0)));
    void box.offsetHeight;
  });
  return {
    ms,
    box,
    done: () => {
      reactRoot.unmount();
      box.remove();
    },
  };
}
