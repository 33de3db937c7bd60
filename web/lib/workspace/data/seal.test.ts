// @vitest-environment node
import { describe, expect, it } from "vitest";

import { assertGenericSave, isSealedFrontMatter, isSealedMeta, registerNoteSeal } from "./seal";

const seal = { key: "locked", holdsSealedBody: (body: string) => body.startsWith("SEALED:"), genericSaveRefusal: "not through here" };

describe("sealed notes", () => {
  it("are those a registered seal's key marks with a non-empty text, and none without a seal", () => {
    const marked = { extra: { locked: "v1" } };
    expect([isSealedMeta(marked), isSealedFrontMatter({ locked: "v1" })]).toEqual([false, false]);
    expect(() => assertGenericSave(marked, "plain")).not.toThrow();
    const off = registerNoteSeal(seal);
    const metas: Array<Parameters<typeof isSealedMeta>[0]> = [marked, { extra: { locked: "" } }, { extra: { locked: ["v1"] } }, { extra: { other: "v1" } }, {}];
    expect(metas.map((m) => isSealedMeta(m))).toEqual([true, false, false, false, false]);
    expect(isSealedFrontMatter({ title: "T", locked: "x" })).toBe(true);
    expect(() => assertGenericSave(marked, "plain")).toThrow("not through here");
    expect(() => assertGenericSave(marked, "SEALED:abc")).not.toThrow();
    expect(() => assertGenericSave({ extra: {} }, "plain")).not.toThrow();
    off();
    expect(isSealedMeta(marked)).toBe(false);
  });
});
