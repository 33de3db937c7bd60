// @vitest-environment node
import { describe, expect, it } from "vitest";

import { TOOL_GROUPS, toolSpecs } from "@/lib/ai";

import { OBJECT_TOOL_NAMES } from "./objectTools";
import { registerObjectTools } from "./objectToolSpecs";

describe("the object tools in the AI face's registry", () => {
  it("registers each tool the runner knows, once, with a closed JSON Schema of its parameters", () => {
    registerObjectTools();
    registerObjectTools();
    const objects = new Set<string>(OBJECT_TOOL_NAMES);
    const specs = toolSpecs().filter((s) => objects.has(s.name));
    expect(specs.map((s) => s.name)).toEqual([...OBJECT_TOOL_NAMES]);
    // the assistant's catalogue names the same object tools
    expect([...OBJECT_TOOL_NAMES]).toEqual([...TOOL_GROUPS.object]);
    for (const spec of specs) {
      expect(spec.description, spec.name).not.toBe("");
      expect(spec.parameters, spec.name).toMatchObject({ type: "object", additionalProperties: false });
      const required = (spec.parameters.required as string[] | undefined) ?? [];
      for (const key of required) expect(Object.keys(spec.parameters.properties as object), spec.name).toContain(key);
    }
  });
});
