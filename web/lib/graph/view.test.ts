import { describe, expect, it } from "vitest";

import { instanceGraph, schemaGraph } from "./view";

const entity = (id: string) => ({ id, name: id.toUpperCase(), kind: "object" as const, type: "", objectType: "", inferredTypes: [], sources: [] });
const edge = (source: string, target: string) => ({ source, target, predicate: "p", inferred: false, sources: [] });

describe("a node's degree", () => {
  it("counts distinct neighbours in either direction, not repeats, self links or dangling ends", () => {
    const view = instanceGraph({
      nodes: ["a", "b", "c", "d"].map(entity),
      edges: [edge("a", "b"), edge("b", "a"), edge("a", "b"), edge("a", "a"), edge("c", "a"), edge("c", "zz"), edge("zz", "d")],
    });
    expect(view.nodes.map((n) => [n.id, n.degree])).toEqual([
      ["a", 2],
      ["b", 1],
      ["c", 1],
      ["d", 0],
    ]);
    expect(view.links).toHaveLength(5);
  });

  it("counts a schema's links between known types only", () => {
    const type = (apiName: string, targets: string[]) => ({
      apiName,
      display: apiName,
      properties: [],
      links: targets.map((t) => ({ apiName: `to${t}`, targetType: t, cardinality: "ONE_TO_MANY" })),
    });
    const view = schemaGraph([type("A", ["B", "Ghost", "A"]), type("B", ["A"])] as never);
    expect(view.nodes.map((n) => [n.id, n.degree])).toEqual([
      ["A", 1],
      ["B", 1],
    ]);
    expect(view.links.map((l) => `${l.from}>${l.to}`)).toEqual(["A>B", "A>A", "B>A"]);
  });
});
