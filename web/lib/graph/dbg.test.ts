import { it } from "vitest";
import { normalizeObjectType } from "@/lib/graph/objectTypes";
import { reasonOntology } from "@/lib/graph/reasoner";
it("dbg", { timeout: 60000 }, () => {
  let seed = 11;
  const rnd = (n: number) => Math.floor(((seed = (seed * 1103515245 + 12345) & 0x7fffffff) / 0x80000000) * n);
  const schema = { objectTypes: [
      normalizeObjectType({ apiName: "Person", links: [
          { apiName: "worksFor", targetType: "Org", cardinality: "MANY_TO_ONE", inverseOf: "employs" },
          { apiName: "worksOn", targetType: "Project", cardinality: "MANY_TO_MANY" },
          { apiName: "involvedIn", targetType: "Project", cardinality: "MANY_TO_MANY", propertyChain: ["worksOn", "dependsOn"] } ] }),
      normalizeObjectType({ apiName: "Org" }),
      normalizeObjectType({ apiName: "Project", links: [{ apiName: "dependsOn", targetType: "Project", cardinality: "MANY_TO_MANY" }] }),
      normalizeObjectType({ apiName: "Part", links: [{ apiName: "partOf", targetType: "Part", cardinality: "MANY_TO_ONE", transitive: true }] }) ] };
  const nodes: any[] = []; const add = (p: string, c: number, type: string) => { for (let i = 0; i < c; i++) nodes.push({ id: `obj:${p}-${i}`, kind: "object", name: `${p} ${i}`, type, objectType: "" }); };
  add("person", 10000, "Person"); add("org", 1000, "Org"); add("project", 4000, "Project"); add("part", 5000, "Part");
  const edges: any[] = []; const edge = (s: string, p: string, t: string) => edges.push({ source: s, target: t, predicate: p, inferred: false });
  for (let i = 0; i < 10000; i++) edge(`obj:person-${i}`, "worksFor", `obj:org-${rnd(1000)}`);
  for (let i = 0; i < 20000; i++) edge(`obj:person-${i % 10000}`, "worksOn", `obj:project-${rnd(4000)}`);
  for (let i = 0; i < 6000; i++) edge(`obj:project-${rnd(4000)}`, "dependsOn", `obj:project-${rnd(4000)}`);
  for (let i = 0; i < 5000; i++) if (i % 5 !== 4) edge(`obj:part-${i}`, "partOf", `obj:part-${i + 1}`);
  while (edges.length < 50000) edge(`obj:person-${rnd(10000)}`, "mentions", `obj:project-${rnd(4000)}`);
  console.log(new Set(edges.map(e=>e.target)).size, new Set(edges.filter(e=>e.predicate==="worksFor").map(e=>e.target)).size);
  let t = performance.now();
  const b = reasonOntology(schema, { nodes, edges }, { maxInferredRelations: 1e6 });
  console.log(performance.now() - t);
  const byRule = new Map<string, number>(); for (const r of b.inferredRelations) byRule.set(r.rule, (byRule.get(r.rule) ?? 0) + 1);
  console.log(byRule, b.iterations);
  t = performance.now();
  const a = reasonOntology(schema, { nodes, edges });
  console.log(performance.now() - t, a.inferredRelations.length);
});
