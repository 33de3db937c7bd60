import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { closePalette, paletteActions, setPaletteOpen, setPaletteQuery, usePaletteState } from "@/lib/palette";
import { installWorkspaceShortcuts, registerAction } from "@/lib/workspace";

import { CommandPalette } from "./CommandPalette";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
// cmdk scrolls the selected item into view and measures its list
Element.prototype.scrollIntoView ??= function () {};
globalThis.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
} as unknown as typeof ResizeObserver;

const ran = vi.fn();

/** The palette bound to the palette store, as the window holds it. */
function Bound() {
  const s = usePaletteState();
  const open = s.open === "command";
  return (
    <CommandPalette
      open={open}
      onOpenChange={(o) => setPaletteOpen("command", o)}
      query={open ? s.query : ""}
      onQueryChange={setPaletteQuery}
      notes={[{ relPath: "a/Plan.md", name: "Plan", snippet: "the plan" }]}
      commands={[{ id: "new", label: "New note", run: ran }]}
      onOpenNote={() => {}}
    />
  );
}

let host: HTMLDivElement;
let root: Root;
let undo: Array<() => void> = [];

beforeEach(() => {
  host = document.body.appendChild(document.createElement("div"));
  // the frame's shortcuts and the action that opens the palette, as in the window
  undo = [installWorkspaceShortcuts(() => ({ isDesktop: false, apple: false })), ...paletteActions().map(registerAction)];
  root = createRoot(host);
  act(() => root.render(<Bound />));
});

afterEach(() => {
  act(() => root.unmount());
  undo.forEach((off) => off());
  closePalette();
  host.remove();
  ran.mockReset();
});

const ctrlK = (target: EventTarget = window) =>
  act(() => void target.dispatchEvent(new KeyboardEvent("keydown", { key: "k", code: "KeyK", ctrlKey: true, bubbles: true, cancelable: true })));
const palette = () => document.querySelector(".orv-palette");

describe("the command palette", () => {
  it("opens on Ctrl+K, and the next Ctrl+K (typed in its input) closes it", () => {
    ctrlK();
    expect(palette()).not.toBeNull();
    const input = document.querySelector<HTMLInputElement>(".orv-palette__input")!;
    expect(document.activeElement).toBe(input);
    ctrlK(input);
    expect(palette()).toBeNull();
    ctrlK(document.body);
    expect(palette()).not.toBeNull();
    act(() => void window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true })));
    expect(palette()).toBeNull();
  });

  it("closes on a click on the overlay, not inside", () => {
    ctrlK();
    act(() => void palette()!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true })));
    expect(palette()).not.toBeNull();
    act(() => void document.querySelector(".orv-palette__overlay")!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true })));
    expect(palette()).toBeNull();
  });

  it("runs the chosen command and closes", () => {
    ctrlK();
    const items = [...document.querySelectorAll("[cmdk-item]")];
    expect(items.map((i) => i.getAttribute("data-value"))).toEqual(["command:new", "note:a/Plan.md"]);
    expect(document.querySelector(".orv-palette__snippet")?.textContent).toBe("the plan");
    act(() => void (items[0] as HTMLElement).click());
    expect(ran).toHaveBeenCalledTimes(1);
    expect(palette()).toBeNull();
  });
});
