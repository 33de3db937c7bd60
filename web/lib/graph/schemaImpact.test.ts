import { afterEach, describe, expect, it } from "vitest";

import { setLang } from "@/lib/i18n";

import { normalizeObjectType, type ObjectType } from "./objectTypes";
import { schemaChangeImpact } from "./schemaImpact";

afterEach(() => setLang("en"));

const base = (): ObjectType =>
  normalizeObjectType({
    apiName: "Pump",
    display: "펌프",
    primaryKey: "tag",
    superTypes: ["Equipment", "Asset"],
    disjointTypes: ["Site"],
    properties: [
      { apiName: "tag", type: "string" },
      { apiName: "flow", type: "double" },
      { apiName: "note", type: "string" },
    ],
    links: [
      { apiName: "at", targetType: "Site", cardinality: "MANY_TO_ONE" },
      { apiName: "feeds", targetType: "Pump", transitive: true },
    ],
    actions: [{ apiName: "repair" }],
  });

/** `base` with `change` applied to a copy, normalised again. */
const edited = (change: (t: ObjectType) => void): ObjectType => {
  const t = structuredClone(base());
  change(t);
  return normalizeObjectType(t);
};

describe("schemaChangeImpact", () => {
  it.each<[string, (t: ObjectType) => void, string, [string, string][]]>([
    ["nothing", () => {}, "safe", []],
    [
      "an optional property added",
      (t) => t.properties.push({ apiName: "rpm", display: "", type: "integer", required: false, isPrimaryKey: false }),
      "safe",
      [["safe", "property.added"]],
    ],
    [
      "a required property added",
      (t) => t.properties.push({ apiName: "rpm", display: "", type: "integer", required: true, isPrimaryKey: false }),
      "risky",
      [["risky", "property.added"]],
    ],
    ["super-types reordered", (t) => t.superTypes.reverse(), "safe", []],
    ["an equivalent type added", (t) => t.equivalentTypes.push("Pumpe"), "safe", [["safe", "type.equivalentTypes.changed"]]],
    ["super-types split at a bar", (t) => (t.superTypes = ["Asset|Equipment"]), "safe", [["safe", "type.superTypes.changed"]]],
    ["a disjoint type removed", (t) => (t.disjointTypes = []), "risky", [["risky", "type.disjointTypes.changed"]]],
    [
      "a property retyped and made required",
      (t) => Object.assign(t.properties[1], { type: "integer", required: true }),
      "risky",
      [
        ["risky", "property.type.changed"],
        ["risky", "property.required.added"],
      ],
    ],
    ["a property removed", (t) => t.properties.splice(2, 1), "breaking", [["breaking", "property.removed"]]],
    [
      "the primary key moved",
      (t) => (t.primaryKey = "flow"),
      "breaking",
      [
        ["breaking", "type.primaryKey.changed"],
        ["risky", "property.required.added"],
      ],
    ],
    ["renamed", (t) => (t.apiName = "Pompe"), "breaking", [["breaking", "type.apiName.changed"]]],
    [
      "a link retargeted and its cardinality changed",
      (t) => Object.assign(t.links[0], { targetType: "Place", cardinality: "ONE_TO_ONE" }),
      "risky",
      [
        ["risky", "link.targetType.changed"],
        ["risky", "link.cardinality.changed"],
      ],
    ],
    ["a link's role axiom changed", (t) => (t.links[1].transitive = false), "risky", [["risky", "link.axioms.changed"]]],
    ["an inverse given", (t) => (t.links[0].inverseOf = "hosts"), "risky", [["risky", "link.axioms.changed"]]],
    [
      "a link removed and another added",
      (t) => (t.links = [t.links[1], { ...t.links[0], apiName: "near" }]),
      "breaking",
      [
        ["breaking", "link.removed"],
        ["safe", "link.added"],
      ],
    ],
    [
      "an action swapped",
      (t) => (t.actions = [{ apiName: "inspect" }]),
      "risky",
      [
        ["risky", "action.removed"],
        ["safe", "action.added"],
      ],
    ],
  ])("%s", (_case, change, verdict, findings) => {
    const impact = schemaChangeImpact(base(), edited(change));
    expect(impact.changes.map((c) => [c.severity, c.code])).toEqual(findings);
    expect(impact.verdict).toBe(verdict);
    expect([impact.breaking, impact.risky, impact.safe]).toEqual(["breaking", "risky", "safe"].map((s) => findings.filter(([f]) => f === s).length));
  });

  it("checks in the fixed order, each property's findings before the next, with the messages", () => {
    // the Korean messages are the product's own, word for word
    setLang("ko");
    const after = edited((t) => {
      t.apiName = "Pompe";
      t.properties = [
        { ...t.properties[1], type: "integer", required: true },
        { ...t.properties[0] },
        { apiName: "rpm", display: "", type: "integer", required: true, isPrimaryKey: false },
      ];
      t.links = [];
      t.actions = [];
    });
    after.primaryKey = "";
    after.properties = after.properties.map((p) => ({ ...p, isPrimaryKey: false }));
    expect(schemaChangeImpact(base(), after).changes.map((c) => c.message)).toEqual([
      '타입 apiName 이 "Pump" → "Pompe" 로 바뀌어 기존 인스턴스와의 연결이 끊깁니다.',
      'primaryKey 가 "tag" → "(없음)" 로 바뀌어 인스턴스 식별이 달라집니다.',
      '속성 "flow" 타입이 double → integer 로 바뀌어 값 강제변환이 필요합니다.',
      '속성 "flow" 이(가) 필수가 되어 값이 없는 기존 인스턴스는 유효하지 않게 됩니다.',
      '속성 "note" 이(가) 제거되어 저장된 값이 유실됩니다.',
      '속성 "rpm" (필수) 이(가) 추가되었습니다.',
      '링크 "at" 이(가) 제거되어 이 링크로 만든 관계가 스키마에서 벗어납니다.',
      '링크 "feeds" 이(가) 제거되어 이 링크로 만든 관계가 스키마에서 벗어납니다.',
      '액션 "repair" 이(가) 제거되었습니다.',
    ]);
    const more = schemaChangeImpact(
      base(),
      edited((t) => {
        t.disjointTypes = [];
        Object.assign(t.links[0], { targetType: "Place", cardinality: "ONE_TO_ONE", symmetric: true });
        t.links.push({ ...t.links[0], apiName: "near" });
        t.actions.push({ apiName: "inspect" });
      }),
    );
    expect(more.changes.map((c) => c.message)).toEqual([
      "disjointTypes 공리가 변경되어 로컬 추론 결과가 달라집니다.",
      '링크 "at" 대상 타입이 Site → Place 로 변경되었습니다.',
      '링크 "at" 카디널리티가 MANY_TO_ONE → ONE_TO_ONE 로 바뀌어 기존 관계가 위반일 수 있습니다.',
      '링크 "at" 역할 공리가 변경되어 추론 관계와 위반 결과가 달라집니다.',
      '링크 "near" 이(가) 추가되었습니다.',
      '액션 "inspect" 이(가) 추가되었습니다.',
    ]);
  });

  it.each([
    ["en", 'The type\'s apiName changes from "Pump" to "Pompe": existing instances lose their connection to it.', 'The primaryKey changes from "tag" to "(none)": instances are identified differently.'],
    ["ja", 'タイプの apiName が "Pump" → "Pompe" に変わり、既存インスタンスとの接続が切れます。', 'primaryKey が "tag" → "(なし)" に変わり、インスタンスの識別が変わります。'],
  ] as const)("words its findings in the interface's language (%s)", (lang, renamed, rekeyed) => {
    setLang(lang);
    const after = edited((t) => {
      t.apiName = "Pompe";
    });
    after.primaryKey = "";
    expect(schemaChangeImpact(base(), after).changes.slice(0, 2).map((c) => c.message)).toEqual([renamed, rekeyed]);
  });

  it("a new type changes nothing", () => {
    expect(schemaChangeImpact(null, base())).toEqual({ changes: [], verdict: "safe", breaking: 0, risky: 0, safe: 0 });
    expect(schemaChangeImpact(undefined, base()).verdict).toBe("safe");
  });
});
