// The page's title areas on the desktop: a primary press on an element marked
// `data-orvane-drag-region` moves the window as a title bar does, and a double press maximises it
// or restores it. The value "deep" extends the mark to the element's descendants, except the
// controls among them (buttons, links, fields, tabs, draggable items, editable text), which keep
// their own pointer handling; without it only the marked element itself is a title area.
import { invoke, isDesktop } from "./shell";

const CONTROLS =
  'button, a[href], input, select, textarea, label, summary, [role="button"], [role="tab"], [role="menuitem"], ' +
  '[role="link"], [draggable="true"], [contenteditable=""], [contenteditable="true"], [data-orvane-drag-region="false"]';

/** The title area a press on `target` falls in, or null when it falls on a control or elsewhere. */
export function dragRegionAt(target: EventTarget | null): Element | null {
  if (!(target instanceof Element)) return null;
  const region = target.closest('[data-orvane-drag-region]:not([data-orvane-drag-region="false"])');
  if (!region) return null;
  if (region === target) return region;
  if (region.getAttribute("data-orvane-drag-region") !== "deep") return null;
  const control = target.closest(CONTROLS);
  return control && region.contains(control) ? null : region;
}

/** Installs the title areas' handling on the desktop; returns the function that removes it. */
export function installDragRegions(doc: Document = document): () => void {
  if (!isDesktop()) return () => {};
  const onMouseDown = (event: MouseEvent) => {
    if (event.button !== 0 || event.defaultPrevented || !dragRegionAt(event.target)) return;
    event.preventDefault();
    if (event.detail === 2) void invoke("plugin:window|internal_toggle_maximize").catch(() => {});
    else if (event.detail === 1) void invoke("plugin:window|start_dragging").catch(() => {});
  };
  doc.addEventListener("mousedown", onMouseDown);
  return () => doc.removeEventListener("mousedown", onMouseDown);
}
