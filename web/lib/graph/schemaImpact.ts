// What replacing an object type's definition does to what is stored under it: each finding with
// its severity, code and message (in the interface's language, as the explorer shows them), and
// the verdict the explorer asks the user to confirm when it is "breaking".
import { currentLang, translate, type Values } from "@/lib/i18n";

import { LINK_FLAGS, type ObjectLink, type ObjectType } from "./objectTypes";

export type ImpactSeverity = "breaking" | "risky" | "safe";

export interface SchemaChange {
  severity: ImpactSeverity;
  code: string;
  message: string;
}

export interface SchemaImpact {
  changes: SchemaChange[];
  verdict: ImpactSeverity;
  breaking: number;
  risky: number;
  safe: number;
}

const AXIOMS = [
  ["superTypes", "safe"],
  ["equivalentTypes", "safe"],
  ["disjointTypes", "risky"],
] as const;

const LINK_AXIOMS = ["superProperty", "inverseOf", ...LINK_FLAGS, "propertyChain"] as const;

// The entries sorted, as JSON text: joined by a separator, ["a|b"] would read as ["a", "b"].
const sortedText = (names: readonly string[] = []) => JSON.stringify([...names].sort());
const axiomText = (l: ObjectLink) => LINK_AXIOMS.map((key) => JSON.stringify(l[key] ?? null)).join(",");
const byName = <T extends { apiName: string }>(items: readonly T[] = []) => new Map(items.map((i) => [i.apiName, i]));

/** The findings of replacing `before` with `after`; a new type (no `before`) changes nothing. */
export function schemaChangeImpact(before: ObjectType | null | undefined, after: ObjectType): SchemaImpact {
  const changes: SchemaChange[] = [];
  // each finding's message is the dictionary's text of its code (graph.impact.<code>)
  const add = (severity: ImpactSeverity, code: string, values: Values, key = code) =>
    changes.push({ severity, code, message: translate(currentLang(), `graph.impact.${key}`, values) });

  if (before) {
    if (before.apiName !== after.apiName) {
      add(
        "breaking",
        "type.apiName.changed",
        { before: before.apiName, after: after.apiName },
      );
    }
    if (before.primaryKey !== "" && before.primaryKey !== after.primaryKey) {
      add(
        "breaking",
        "type.primaryKey.changed",
        { before: before.primaryKey, after: after.primaryKey || translate(currentLang(), "graph.impact.none") },
      );
    }
    for (const [field, severity] of AXIOMS) {
      if (sortedText(before[field]) !== sortedText(after[field]))
        add(severity, `type.${field}.changed`, { field }, "type.axiom.changed");
    }

    const props = byName(after.properties);
    for (const p of before.properties ?? []) {
      const now = props.get(p.apiName);
      if (!now) {
        add("breaking", "property.removed", { name: p.apiName });
        continue;
      }
      if (now.type !== p.type)
        add("risky", "property.type.changed", { name: p.apiName, before: p.type, after: now.type });
      if (now.required && !p.required)
        add("risky", "property.required.added", { name: p.apiName });
    }
    const oldProps = byName(before.properties);
    for (const p of after.properties ?? []) {
      if (oldProps.has(p.apiName)) continue;
      add(p.required ? "risky" : "safe", "property.added", { name: p.apiName }, p.required ? "property.added.required" : "property.added");
    }

    const links = byName(after.links);
    for (const l of before.links ?? []) {
      const now = links.get(l.apiName);
      if (!now) {
        add("breaking", "link.removed", { name: l.apiName });
        continue;
      }
      if (now.targetType !== l.targetType)
        add("risky", "link.targetType.changed", { name: l.apiName, before: l.targetType, after: now.targetType });
      if (now.cardinality !== l.cardinality) {
        add(
          "risky",
          "link.cardinality.changed",
          { name: l.apiName, before: l.cardinality, after: now.cardinality },
        );
      }
      if (axiomText(now) !== axiomText(l))
        add("risky", "link.axioms.changed", { name: l.apiName });
    }
    const oldLinks = byName(before.links);
    for (const l of after.links ?? []) {
      if (!oldLinks.has(l.apiName)) add("safe", "link.added", { name: l.apiName });
    }

    const actions = byName(after.actions);
    for (const a of before.actions ?? []) {
      if (!actions.has(a.apiName)) add("risky", "action.removed", { name: a.apiName });
    }
    const oldActions = byName(before.actions);
    for (const a of after.actions ?? []) {
      if (!oldActions.has(a.apiName)) add("safe", "action.added", { name: a.apiName });
    }
  }

  const count = (severity: ImpactSeverity) => changes.filter((c) => c.severity === severity).length;
  const breaking = count("breaking");
  const risky = count("risky");
  return { changes, verdict: breaking > 0 ? "breaking" : risky > 0 ? "risky" : "safe", breaking, risky, safe: count("safe") };
}
