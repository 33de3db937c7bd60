import { act } from "react";
import { describe, expect, it, vi } from "vitest";

import { reactRoot } from "@/components/testing";

import { CanvasEditor } from "./CanvasEditor";

const view = reactRoot();

const BOARD = JSON.stringify({
  extra: true,
  nodes: [
    { id: "a", type: "text", text: "Alpha", x: 0, y: 0, width: 100, height: 50 },
    { id: "b", type: "text", text: "Beta", x: 0, y: 200, width: 100, height: 50 },
    { id: "c", type: "link", url: "https://example.com/", x: 300, y: 0, width: 100, height: 50 },
  ],
  edges: [
    { id: "ab", fromNode: "a", toNode: "b" },
    { id: "bc", fromNode: "b", toNode: "c" },
  ],
});

async function render(text: string, editable = true) {
  const onSave = vi.fn<(text: string) => Promise<void>>(async () => {});
  const onDirtyChange = vi.fn();
  await view.render(<CanvasEditor text={text} editable={editable} onSave={onSave} onDirtyChange={onDirtyChange} />);
  const saved = () => onSave.mock.calls.map(([t]) => JSON.parse(t));
  return { onSave, onDirtyChange, saved };
}

const $ = <T extends Element = HTMLElement>(selector: string) => view.host.querySelector<T>(selector)!;
const nodeEl = (id: string) => $(`[data-node-id="${id}"]`);
const field = () => $<HTMLTextAreaElement>("textarea");
const button = (label: string) => [...view.host.querySelectorAll("button")].find((b) => b.textContent === label)!;
const fire = (el: Element, event: Event) => act(async () => void el.dispatchEvent(event));
const key = (el: Element, k: string, init: KeyboardEventInit = {}) =>
  fire(el, new KeyboardEvent("keydown", { key: k, bubbles: true, cancelable: true, ...init }));
const doubleClick = (el: Element) => fire(el, new MouseEvent("dblclick", { bubbles: true }));
const pointer = (el: Element, type: string, x: number, y: number) =>
  fire(el, new MouseEvent(type, { bubbles: true, cancelable: true, button: 0, clientX: x, clientY: y }));

async function typeInto(el: HTMLTextAreaElement, value: string) {
  await act(async () => {
    Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!.call(el, value);
    el.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

describe("canvas editor", () => {
  it("adds a text node to an empty file, opened for its text, and writes the text when the field is left", async () => {
    const { saved, onDirtyChange } = await render("");
    expect($(".orv-canvas__empty").textContent).toBe("Empty canvas — add a text node to begin");
    expect(button("Text").title).toBe("Add text node");

    await fire(button("Text"), new MouseEvent("click", { bubbles: true }));
    expect(saved()).toEqual([
      { nodes: [{ id: expect.stringMatching(/^[0-9a-f]{16}$/), type: "text", text: "", x: -100, y: -60, width: 220, height: 120 }], edges: [] },
    ]);
    expect(document.activeElement).toBe(field());

    await typeInto(field(), "Hello");
    await act(async () => field().blur());
    expect(saved()).toHaveLength(2);
    expect(saved()[1].nodes[0].text).toBe("Hello");
    expect(view.host.querySelector("textarea")).toBeNull();
    expect(view.host.querySelector(".orv-cnode__text")!.textContent).toBe("Hello");
    expect(onDirtyChange.mock.calls).toEqual([[false], [false]]);
  });

  it.each([
    ["Ctrl+Enter commits the changed text", { ctrlKey: true }, "Enter", "Alpha!"],
    ["Escape discards it", {}, "Escape", null],
  ])("in place: %s", async (_case, init, k, written) => {
    const { saved } = await render(BOARD);
    await doubleClick(nodeEl("a"));
    expect(field().value).toBe("Alpha");
    await typeInto(field(), "Alpha!");
    await key(field(), k, init);
    expect(view.host.querySelector("textarea")).toBeNull();
    expect(saved().map((f) => f.nodes[0].text)).toEqual(written ? [written] : []);
    expect(nodeEl("a").textContent).toBe(written ?? "Alpha");
    expect(document.activeElement).toBe($(".orv-canvas__stage"));
  });

  it("writes nothing when a text is left unchanged", async () => {
    const { saved } = await render(BOARD);
    await doubleClick(nodeEl("b"));
    await act(async () => field().blur());
    expect(saved()).toEqual([]);
  });

  it("deletes the selected node and its edges with Delete on the board", async () => {
    const { saved } = await render(BOARD);
    const stage = $(".orv-canvas__stage");
    await pointer(nodeEl("c").querySelector("a")!, "pointerdown", 10, 10);
    await pointer(stage, "pointerup", 10, 10);
    await key(stage, "Delete");
    expect(saved()).toHaveLength(1);
    expect(saved()[0].nodes.map((n: { id: string }) => n.id)).toEqual(["a", "b"]);
    expect(saved()[0].edges.map((e: { id: string }) => e.id)).toEqual(["ab"]);
    expect(saved()[0].extra).toBe(true);
    expect(view.host.querySelector('[data-node-id="c"]')).toBeNull();
  });

  it.each([
    ["a drag", 40, -25, { x: 40, y: 175 }],
    ["a press that barely moves", 1, 0, null],
  ])("moves a node by %s, written on release", async (_case, dx, dy, to) => {
    const { saved } = await render(BOARD);
    const stage = $(".orv-canvas__stage");
    await pointer(nodeEl("b"), "pointerdown", 100, 100);
    await pointer(stage, "pointermove", 100 + dx / 2, 100 + dy / 2);
    await pointer(stage, "pointermove", 100 + dx, 100 + dy);
    expect(saved()).toEqual([]);
    await pointer(stage, "pointerup", 100 + dx, 100 + dy);
    expect(saved().map((f) => ({ x: f.nodes[1].x, y: f.nodes[1].y }))).toEqual(to ? [to] : []);
  });

  it("keeps its board when the host hands back what it wrote, and reads a text changed elsewhere", async () => {
    const { onSave } = await render(BOARD);
    await pointer(nodeEl("a"), "pointerdown", 0, 0);
    await pointer($(".orv-canvas__stage"), "pointermove", 10, 0);
    await pointer($(".orv-canvas__stage"), "pointerup", 10, 0);
    await doubleClick(nodeEl("b"));
    await typeInto(field(), "Beta 2");
    await act(async () => field().blur());
    const [[first], [second]] = onSave.mock.calls;
    // the host refreshes after each write, the first after the second change was made
    for (const text of [first, second]) {
      await view.render(<CanvasEditor text={text} editable onSave={onSave} />);
      expect([nodeEl("a").style.left, nodeEl("b").textContent]).toEqual(["10px", "Beta 2"]);
    }
    await view.render(<CanvasEditor text={BOARD.replace("Alpha", "Outside")} editable onSave={onSave} />);
    expect([nodeEl("a").textContent, nodeEl("a").style.left, nodeEl("b").textContent]).toEqual(["Outside", "0px", "Beta"]);
  });

  it("stops editing a node that another program removed, and pans again", async () => {
    const { onSave } = await render(BOARD);
    await doubleClick(nodeEl("a"));
    await typeInto(field(), "Alpha, edited");
    const without = JSON.stringify({ ...JSON.parse(BOARD), nodes: JSON.parse(BOARD).nodes.slice(1) });
    await view.render(<CanvasEditor text={without} editable onSave={onSave} />);
    expect(view.host.querySelector("textarea")).toBeNull();
    await pointer($(".orv-canvas__stage"), "pointerdown", 0, 0);
    await pointer($(".orv-canvas__stage"), "pointermove", 30, 0);
    expect($(".orv-canvas__world").style.transform).toBe("translate(30px, 0px) scale(1)");
    expect(onSave).not.toHaveBeenCalled();
  });

  it("tells the host the file is unsaved when a write fails", async () => {
    const { onSave, onDirtyChange } = await render("");
    onSave.mockRejectedValueOnce(new Error("disk full"));
    await fire(button("Text"), new MouseEvent("click", { bubbles: true }));
    expect(onDirtyChange.mock.calls).toEqual([[true]]);
  });

  it("shows a read-only board without editing", async () => {
    const { saved } = await render(BOARD, false);
    expect(view.host.querySelector(".orv-canvas__hint")!.textContent).toBe("drag empty space to pan · scroll to zoom");
    expect(button("Text")).toBeUndefined();
    await doubleClick(nodeEl("a"));
    await pointer(nodeEl("b"), "pointerdown", 0, 0);
    await pointer($(".orv-canvas__stage"), "pointermove", 50, 50);
    await pointer($(".orv-canvas__stage"), "pointerup", 50, 50);
    await key($(".orv-canvas__stage"), "Backspace");
    expect(view.host.querySelector("textarea")).toBeNull();
    expect(saved()).toEqual([]);
    expect($(".orv-canvas__world").style.transform).toBe("translate(50px, 50px) scale(1)");
  });

  it.each([["null"], ["[1,"]])("shows only why %s can't be opened", async (text) => {
    await render(text);
    expect(view.host.textContent).toBe("This file isn’t valid JSON Canvas, so it can’t be opened as a canvas.");
  });

  it("draws groups first, edges with heads, coloured nodes with a bar, and links that open apart", async () => {
    const text = JSON.stringify({
      nodes: [
        { id: "t", type: "text", text: "<b>plain</b>", x: 0, y: 0, width: 100, height: 50, color: "1" },
        { id: "g", type: "group", label: "Group", x: -20, y: -20, width: 400, height: 300, color: "#00ff00" },
        { id: "f", type: "file", file: "a/b/Note.md", x: 200, y: 0, width: 100, height: 50 },
        { id: "l", type: "link", url: "javascript:alert(1)", x: 200, y: 100, width: 100, height: 50 },
        { id: "w", type: "whiteboard", x: 0, y: 100, width: 100, height: 50 },
        { id: "h", type: "link", url: "https://example.com/a", x: 200, y: 200, width: 100, height: 50 },
      ],
      edges: [
        { id: "tf", fromNode: "t", toNode: "f", color: "4", label: "to file" },
        { id: "tx", fromNode: "t", toNode: "gone" },
      ],
    });
    await render(text);
    const world = $(".orv-canvas__world");
    expect([...world.children].map((c) => c.getAttribute("class"))).toEqual([
      "orv-cnode orv-cnode--group",
      "orv-canvas__edges",
      "orv-cnode orv-cnode--text",
      "orv-cnode orv-cnode--file",
      "orv-cnode orv-cnode--link",
      "orv-cnode orv-cnode--whiteboard",
      "orv-cnode orv-cnode--link",
    ]);
    expect(nodeEl("g").style.background).toBe("rgba(0, 255, 0, 0.08)");
    expect($(".orv-cnode__glabel").textContent).toBe("Group");
    expect(nodeEl("t").querySelector(".orv-cnode__bar")).not.toBeNull();
    expect(nodeEl("f").querySelector(".orv-cnode__bar")).toBeNull();
    expect(nodeEl("t").textContent).toBe("<b>plain</b>");
    expect(nodeEl("f").textContent).toBe("Note.md");
    expect(nodeEl("l").querySelector("a")).toBeNull();
    expect(nodeEl("l").textContent).toBe("javascript:alert(1)");
    const link = nodeEl("h").querySelector("a")!;
    expect([link.href, link.target, link.rel]).toEqual(["https://example.com/a", "_blank", "noopener noreferrer"]);
    expect(nodeEl("w").textContent).toBe("whiteboard");
    const edges = view.host.querySelectorAll(".orv-cedge");
    expect([...edges].map((e) => e.getAttribute("data-edge-id"))).toEqual(["tf"]);
    expect(edges[0].querySelector("path")!.getAttribute("stroke")).toBe("#44cf6e");
    expect(edges[0].querySelector("text")!.textContent).toBe("to file");
  });
});
