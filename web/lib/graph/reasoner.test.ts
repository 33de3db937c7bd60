import { describe, expect, it } from "vitest";

import { normalizeObjectType, type ObjectLink, type ObjectType } from "./objectTypes";
import { reasonOntology } from "./reasoner";
import { refreshOntologyReasoning, refreshOntologyReasoningQuietly } from "./refresh";
import { readOntologySnapshot, storeOntologySnapshot } from "./snapshot";
import { fakeGraph } from "./testing";

const type = (apiName: string, extra: Partial<Record<keyof ObjectType, unknown>> = {}): ObjectType => normalizeObjectType({ apiName, ...extra });
const link = (apiName: string, extra: Partial<ObjectLink> = {}) => ({ apiName, targetType: "", cardinality: "MANY_TO_MANY", ...extra });
const node = (id: string, objectType = "") => ({ id, kind: "object", name: id, type: "", objectType });
const edge = (source: string, predicate: string, target: string, inferred = false) => ({ source, target, predicate, inferred });

describe("reasonOntology", () => {
  it.each([
    {
      name: "a super type is inferred, the asserted type is not repeated",
      types: [type("A"), type("B", { superTypes: ["A"] })],
      nodes: [node("x", "B")],
      edges: [],
      inferredTypes: [{ entityId: "x", types: ["A"] }],
    },
    {
      name: "an equivalence declared on one side holds both ways",
      types: [type("A", { equivalentTypes: ["B"] })],
      nodes: [node("a", "A"), node("b", "B")],
      edges: [],
      inferredTypes: [
        { entityId: "a", types: ["B"] },
        { entityId: "b", types: ["A"] },
      ],
    },
  ])("$name", ({ types, nodes, edges, inferredTypes }) => {
    expect(reasonOntology({ objectTypes: types }, { nodes, edges }).inferredTypes).toEqual(inferredTypes);
  });

  it("makes an inverse declared on one type mutual", () => {
    const schema = { objectTypes: [type("Person", { links: [link("P", { inverseOf: "Q" })] })] };
    const forward = reasonOntology(schema, { nodes: [node("x"), node("y")], edges: [edge("x", "P", "y")] });
    expect(forward.inferredRelations).toEqual([{ source: "y", target: "x", predicate: "Q", rule: "inverseOf(P)" }]);
    const backward = reasonOntology(schema, { nodes: [node("x"), node("y")], edges: [edge("y", "Q", "x")] });
    expect(backward.inferredRelations).toEqual([{ source: "x", target: "y", predicate: "P", rule: "inverseOf(Q)" }]);
  });

  it("closes a transitive chain of 30 nodes within the pass limit, and reports a cut at one pass", () => {
    const schema = { objectTypes: [type("Part", { links: [link("partOf", { transitive: true })] })] };
    const nodes = Array.from({ length: 30 }, (_, i) => node(`n${String(i).padStart(2, "0")}`));
    const edges = nodes.slice(1).map((n, i) => edge(nodes[i].id, "partOf", n.id));
    const full = reasonOntology(schema, { nodes, edges });
    expect(full.truncated).toBe(false);
    expect(full.iterations).toBeLessThanOrEqual(16);
    expect(full.inferredRelations).toHaveLength((30 * 29) / 2 - 29);
    expect(full.inferredRelations[0]).toEqual({ source: "n00", target: "n02", predicate: "partOf", rule: "transitive(partOf)" });
    const cut = reasonOntology(schema, { nodes, edges }, { maxIterations: 1 });
    expect(cut).toMatchObject({ iterations: 1, truncated: true });
  });

  it("ignores edges marked inferred, so stale inferences vanish", () => {
    const schema = { objectTypes: [type("T", { links: [link("knows", { symmetric: true })] })] };
    const result = reasonOntology(schema, { nodes: [node("x"), node("y")], edges: [edge("x", "knows", "y", true)] });
    expect(result.inferredRelations).toEqual([]);
  });

  it("reports a disjointness declared on both types once", () => {
    const schema = { objectTypes: [type("A", { disjointTypes: ["B"] }), type("B", { disjointTypes: ["A"] }), type("C", { superTypes: ["A", "B"] })] };
    const { violations } = reasonOntology(schema, { nodes: [node("x", "C")], edges: [] });
    expect(violations).toEqual([
      { id: "disjoint-types:x::A|B", kind: "disjoint-types", severity: "error", message: '개체 "x"가 상호배타 타입 A, B에 동시에 속합니다.', subject: "x", predicate: "" },
    ]);
  });

  it("reports a MANY_TO_ONE role with two targets once, with its source as subject", () => {
    const schema = { objectTypes: [type("T", { links: [link("ownedBy", { cardinality: "MANY_TO_ONE" })] })] };
    const { violations } = reasonOntology(schema, { nodes: [node("x"), node("y"), node("z")], edges: [edge("x", "ownedBy", "y"), edge("x", "ownedBy", "z")] });
    expect(violations).toEqual([
      {
        id: "cardinality:x:ownedBy:x",
        kind: "cardinality",
        severity: "error",
        message: "ownedBy MANY_TO_ONE: x에 서로 다른 대상 2개가 연결됩니다.",
        subject: "x",
        predicate: "ownedBy",
      },
    ]);
  });

  it("gives empty results for an empty graph after one pass", () => {
    expect(reasonOntology({ objectTypes: [] }, { nodes: [], edges: [] })).toEqual({
      inferredTypes: [],
      inferredRelations: [],
      violations: [],
      iterations: 1,
      truncated: false,
    });
  });

  it("types by domain and range, follows chains, super properties and reflexivity, and finds axiom faults", () => {
    const schema = {
      objectTypes: [
        type("Person", {
          links: [
            link("worksFor", { targetType: "Org", superProperty: "relatedTo" }),
            link("colleague", { propertyChain: ["worksFor", "employs"], symmetric: true, asymmetric: true }),
            link("self", { reflexive: true, irreflexive: true }),
          ],
        }),
        type("Org", { links: [link("employs", { targetType: "Person", inverseOf: "worksFor" })] }),
        type("Agent"),
      ],
    };
    const result = reasonOntology(schema, { nodes: [node("ann"), node("bob"), node("acme")], edges: [edge("ann", "worksFor", "acme"), edge("bob", "worksFor", "acme")] });
    expect(result.inferredTypes).toEqual([
      { entityId: "acme", types: ["Org"] },
      { entityId: "ann", types: ["Person"] },
      { entityId: "bob", types: ["Person"] },
    ]);
    const rules = result.inferredRelations.map((r) => `${r.source} ${r.predicate} ${r.target} ${r.rule}`);
    expect(rules).toContain("acme employs ann inverseOf(worksFor)");
    expect(rules).toContain("ann relatedTo acme subPropertyOf(worksFor)");
    expect(rules).toContain("ann colleague bob propertyChain(worksFor,employs)");
    expect(rules).toContain("ann self ann reflexive(self)");
    expect(rules).not.toContain("acme self acme reflexive(self)");
    expect(result.violations.map((v) => v.id)).toEqual(
      expect.arrayContaining([
        "role-axiom-conflict:colleague:symmetric+asymmetric:",
        "role-axiom-conflict:self:reflexive+irreflexive:",
        "irreflexive-role:ann:self:",
        "asymmetric-role:ann|bob:colleague:",
      ]),
    );
  });

  it("stops adding at the budget and says so", () => {
    const schema = { objectTypes: [type("T", { links: [link("near", { symmetric: true })] })] };
    const nodes = ["a", "b", "c", "d"].map((id) => node(id));
    const result = reasonOntology(schema, { nodes, edges: [edge("a", "near", "b"), edge("c", "near", "d")] }, { maxInferredRelations: 1 });
    expect(result.inferredRelations).toHaveLength(1);
    expect(result.truncated).toBe(true);
  });
});

describe("refreshOntologyReasoning", () => {
  it("stores what the reasoner infers over the stored schema and graph; the quiet form swallows a failure", async () => {
    const g = fakeGraph();
    g.setTypes([type("A"), type("B", { superTypes: ["A"] })]);
    await g.client.ingestOntology("/w", { entities: [{ id: "obj:x", kind: "object", name: "x", type: "B", summary: "", attrs: "" }], relations: [] }, { kind: "note", ref: "n.md", title: "n" }, false);
    storeOntologySnapshot("/w", { stale: true });
    const result = await refreshOntologyReasoning("/w", g.client);
    expect(result.inferredTypes).toEqual([{ entityId: "obj:x", types: ["A"] }]);
    expect(g.inferences().inferredTypes).toEqual([{ entityId: "obj:x", types: ["A"] }]);
    expect(readOntologySnapshot("/w")).toBeUndefined();

    const failing = { ...g.client, replaceOntologyInferences: () => Promise.reject(new Error("graph db not open")) };
    await expect(refreshOntologyReasoning("/w", failing)).rejects.toThrow("graph db not open");
    await expect(refreshOntologyReasoningQuietly("/w", failing)).resolves.toBeUndefined();
  });
});
