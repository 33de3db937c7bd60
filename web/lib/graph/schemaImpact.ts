// What replacing an object type's definition does to what is stored under it: each finding with
// its severity, code and message (in Korean, as the explorer shows them), and the verdict the
// explorer asks the user to confirm when it is "breaking".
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
  const add = (severity: ImpactSeverity, code: string, message: string) => changes.push({ severity, code, message });

  if (before) {
    if (before.apiName !== after.apiName) {
      add(
        "breaking",
        "type.apiName.changed",
        `타입 apiName 이 "${before.apiName}" → "${after.apiName}" 로 바뀌어 기존 인스턴스와의 연결이 끊깁니다.`,
      );
    }
    if (before.primaryKey !== "" && before.primaryKey !== after.primaryKey) {
      add(
        "breaking",
        "type.primaryKey.changed",
        `primaryKey 가 "${before.primaryKey}" → "${after.primaryKey || "(없음)"}" 로 바뀌어 인스턴스 식별이 달라집니다.`,
      );
    }
    for (const [field, severity] of AXIOMS) {
      if (sortedText(before[field]) !== sortedText(after[field]))
        add(severity, `type.${field}.changed`, `${field} 공리가 변경되어 로컬 추론 결과가 달라집니다.`);
    }

    const props = byName(after.properties);
    for (const p of before.properties ?? []) {
      const now = props.get(p.apiName);
      if (!now) {
        add("breaking", "property.removed", `속성 "${p.apiName}" 이(가) 제거되어 저장된 값이 유실됩니다.`);
        continue;
      }
      if (now.type !== p.type)
        add("risky", "property.type.changed", `속성 "${p.apiName}" 타입이 ${p.type} → ${now.type} 로 바뀌어 값 강제변환이 필요합니다.`);
      if (now.required && !p.required)
        add("risky", "property.required.added", `속성 "${p.apiName}" 이(가) 필수가 되어 값이 없는 기존 인스턴스는 유효하지 않게 됩니다.`);
    }
    const oldProps = byName(before.properties);
    for (const p of after.properties ?? []) {
      if (oldProps.has(p.apiName)) continue;
      add(p.required ? "risky" : "safe", "property.added", `속성 "${p.apiName}"${p.required ? " (필수)" : ""} 이(가) 추가되었습니다.`);
    }

    const links = byName(after.links);
    for (const l of before.links ?? []) {
      const now = links.get(l.apiName);
      if (!now) {
        add("breaking", "link.removed", `링크 "${l.apiName}" 이(가) 제거되어 이 링크로 만든 관계가 스키마에서 벗어납니다.`);
        continue;
      }
      if (now.targetType !== l.targetType)
        add("risky", "link.targetType.changed", `링크 "${l.apiName}" 대상 타입이 ${l.targetType} → ${now.targetType} 로 변경되었습니다.`);
      if (now.cardinality !== l.cardinality) {
        add(
          "risky",
          "link.cardinality.changed",
          `링크 "${l.apiName}" 카디널리티가 ${l.cardinality} → ${now.cardinality} 로 바뀌어 기존 관계가 위반일 수 있습니다.`,
        );
      }
      if (axiomText(now) !== axiomText(l))
        add("risky", "link.axioms.changed", `링크 "${l.apiName}" 역할 공리가 변경되어 추론 관계와 위반 결과가 달라집니다.`);
    }
    const oldLinks = byName(before.links);
    for (const l of after.links ?? []) {
      if (!oldLinks.has(l.apiName)) add("safe", "link.added", `링크 "${l.apiName}" 이(가) 추가되었습니다.`);
    }

    const actions = byName(after.actions);
    for (const a of before.actions ?? []) {
      if (!actions.has(a.apiName)) add("risky", "action.removed", `액션 "${a.apiName}" 이(가) 제거되었습니다.`);
    }
    const oldActions = byName(before.actions);
    for (const a of after.actions ?? []) {
      if (!oldActions.has(a.apiName)) add("safe", "action.added", `액션 "${a.apiName}" 이(가) 추가되었습니다.`);
    }
  }

  const count = (severity: ImpactSeverity) => changes.filter((c) => c.severity === severity).length;
  const breaking = count("breaking");
  const risky = count("risky");
  return { changes, verdict: breaking > 0 ? "breaking" : risky > 0 ? "risky" : "safe", breaking, risky, safe: count("safe") };
}
