import { afterEach, describe, expect, it } from "vitest";

import { installDragRegions } from "./dragRegions";
import { installFakeShell } from "./testing";

let undo = () => {};
afterEach(() => {
  undo();
  document.body.innerHTML = "";
  delete window.__ORVANE__;
});

function page() {
  document.body.innerHTML = `
    <header id="bar" data-orvane-drag-region="deep">
      <div id="tabs" role="tablist"><div id="tab" role="tab" draggable="true"><span id="name">Notes</span></div></div>
      <button id="add">+</button>
    </header>
    <div id="flat" data-orvane-drag-region><span id="inner">x</span></div>
    <main id="main"></main>`;
}

const press = (id: string, detail: number, button = 0) =>
  document.getElementById(id)!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true, button, detail }));

describe("the page's title areas on the desktop", () => {
  it("move the window on a press and maximise it on a double press, never from a control or outside", () => {
    const shell = installFakeShell();
    page();
    undo = installDragRegions();
    const cases: Array<[string, number, number, string | null]> = [
      ["bar", 1, 0, "plugin:window|start_dragging"],
      ["tabs", 1, 0, "plugin:window|start_dragging"], // the empty part of the tab list
      ["bar", 2, 0, "plugin:window|internal_toggle_maximize"],
      ["flat", 1, 0, "plugin:window|start_dragging"],
      ["inner", 1, 0, null], // not "deep": only the marked element itself
      ["tab", 1, 0, null],
      ["name", 2, 0, null], // inside a tab
      ["add", 1, 0, null],
      ["main", 1, 0, null],
      ["bar", 1, 2, null], // the secondary button
      ["bar", 3, 0, null], // a third press of a triple click
    ];
    for (const [id, detail, button, call] of cases) {
      shell.calls.length = 0;
      press(id, detail, button);
      expect(
        shell.calls.map((c) => c.cmd),
        `${id} ×${detail} button ${button}`,
      ).toEqual(call ? [call] : []);
    }
  });

  it("is not installed off the desktop", () => {
    page();
    undo = installDragRegions();
    expect(press("bar", 1)).toBe(true); // not cancelled
  });
});
