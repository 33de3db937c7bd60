import { afterEach, describe, expect, it, vi } from "vitest";

import {
  addCanvasNode,
  type CanvasBoard,
  canvasColor,
  canvasEdges,
  canvasNodes,
  deleteCanvasNode,
  moveCanvasNode,
  newCanvasNodeId,
  newCanvasTextNode,
  readCanvas,
  saveCanvas,
  setCanvasNodeText,
} from "./canvas";

const board = (text: string): CanvasBoard => {
  const read = readCanvas(text);
  if (!read.board) throw new Error(`not a canvas: ${text}`);
  return read.board;
};

describe("reading a canvas file", () => {
  it.each([
    ["an empty file", ""],
    ["white space", " \n\t"],
    ["an object without lists", "{}"],
    ["lists that are not arrays", '{"nodes": {"a": 1}, "edges": "x"}'],
  ])("reads %s as an empty board", (_case, text) => {
    const b = board(text);
    expect([b.nodes, b.edges]).toEqual([[], []]);
  });

  it.each([["null"], ["42"], ['"x"'], ["true"], ["{"], ['{"nodes": []'], ["nodes"]])("refuses %s", (text) => {
    expect(readCanvas(text)).toEqual({ error: "file.canvas.invalid" });
  });

  it("reads an array as an object keyed by its indices, and writes it so", () => {
    const b = board('[1, {"a": 2}]');
    expect(b.file).toEqual({ 0: 1, 1: { a: 2 } });
    const written = saveCanvas(addCanvasNode(b, newCanvasTextNode({ x: 100, y: 60 }, "n1")));
    expect(JSON.parse(written)).toEqual({
      0: 1,
      1: { a: 2 },
      nodes: [{ id: "n1", type: "text", text: "", x: 0, y: 0, width: 220, height: 120 }],
      edges: [],
    });
  });

  it("shows only object entries as nodes and edges, with missing numbers as 0", () => {
    const b = board(
      '{"nodes": [null, 3, {"id": "a", "type": "text", "x": "5"}], "edges": [[], {"id": "e", "fromNode": "a", "toNode": "b", "fromSide": "middle"}]}',
    );
    expect(canvasNodes(b)).toEqual([{ id: "a", type: "text", x: 0, y: 0, width: 0, height: 0 }]);
    expect(canvasEdges(b)).toEqual([{ id: "e", fromNode: "a", toNode: "b", fromSide: undefined, toSide: undefined }]);
  });
});

const FILE = {
  version: "1.0",
  meta: { by: "another tool" },
  nodes: [
    { id: "a", type: "text", text: "A", x: 0, y: 0, width: 100, height: 50, styleAttributes: { shape: "pill" } },
    { id: "b", type: "file", file: "notes/B.md", x: 300, y: 0, width: 100, height: 50 },
    { id: "c", type: "text", text: "C", x: 0, y: 300, width: 100, height: 50 },
  ],
  edges: [
    { id: "ab", fromNode: "a", toNode: "b", toEnd: "none" },
    { id: "ba", fromNode: "b", toNode: "a" },
    { id: "bc", fromNode: "b", toNode: "c", label: "next" },
  ],
  trailer: [1, 2],
};

describe("writing a canvas file", () => {
  it("keeps every key it does not know, in place, after a node is moved", () => {
    const moved = moveCanvasNode(board(JSON.stringify(FILE)), "a", 12, -7);
    const out = saveCanvas(moved);
    expect(Object.keys(JSON.parse(out))).toEqual(["version", "meta", "nodes", "edges", "trailer"]);
    expect(JSON.parse(out)).toEqual({ ...FILE, nodes: [{ ...FILE.nodes[0], x: 12, y: -7 }, FILE.nodes[1], FILE.nodes[2]] });
    expect(out.endsWith("}")).toBe(true);
  });

  it("writes a new file's first text node as two-space JSON with no final line feed", () => {
    const b = addCanvasNode(board(""), newCanvasTextNode({ x: 0.4, y: 0.6 }, "0123456789abcdef"));
    expect(saveCanvas(b)).toBe(
      [
        "{",
        '  "nodes": [',
        "    {",
        '      "id": "0123456789abcdef",',
        '      "type": "text",',
        '      "text": "",',
        '      "x": -100,',
        '      "y": -59,',
        '      "width": 220,',
        '      "height": 120',
        "    }",
        "  ],",
        '  "edges": []',
        "}",
      ].join("\n"),
    );
  });

  it("keeps the lists' entries that are not nodes", () => {
    const b = setCanvasNodeText(board('{"nodes": [null, {"id": "a", "type": "text", "text": "x", "z": 1}], "edges": [7]}'), "a", "y");
    expect(JSON.parse(saveCanvas(b))).toEqual({ nodes: [null, { id: "a", type: "text", text: "y", z: 1 }], edges: [7] });
  });

  it.each([
    ["a", ["bc"]],
    ["b", []],
    ["c", ["ab", "ba"]],
    ["missing", ["ab", "ba", "bc"]],
  ])("deleting node %s removes only the edges to and from it", (id, edges) => {
    const b = deleteCanvasNode(board(JSON.stringify(FILE)), id);
    expect(canvasNodes(b).map((n) => n.id)).toEqual(FILE.nodes.map((n) => n.id).filter((n) => n !== id));
    expect(canvasEdges(b).map((e) => e.id)).toEqual(edges);
    expect(JSON.parse(saveCanvas(b)).trailer).toEqual([1, 2]);
  });
});

describe("new text nodes", () => {
  afterEach(() => vi.unstubAllGlobals());

  it("lie 100 left of and 60 above the centre, rounded", () => {
    expect(newCanvasTextNode({ x: 250.5, y: -10.4 }, "id")).toEqual({ id: "id", type: "text", text: "", x: 151, y: -70, width: 220, height: 120 });
  });

  it("take the first 16 hex digits of a random UUID as id", () => {
    expect(newCanvasNodeId()).toMatch(/^[0-9a-f]{16}$/);
  });

  it("take 'n' and the time in hexadecimal where there is no random UUID", () => {
    vi.stubGlobal("crypto", {});
    vi.spyOn(Date, "now").mockReturnValue(0xabc123);
    expect(newCanvasNodeId()).toBe("nabc123");
  });
});

it.each([
  ["1", "#fb464c"],
  ["2", "#e9973f"],
  ["3", "#e0de71"],
  ["4", "#44cf6e"],
  ["5", "#53dfdd"],
  ["6", "#a882ff"],
  ["7", "7"],
  ["#123456", "#123456"],
  ["rebeccapurple", "rebeccapurple"],
  ["", undefined],
  [undefined, undefined],
  [3, undefined],
])("colour %s draws as %s", (color, css) => {
  expect(canvasColor(color)).toBe(css);
});
