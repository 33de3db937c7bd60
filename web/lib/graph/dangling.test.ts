import { expect, it } from "vitest";

import { cleanDanglingReferences } from "./dangling";

it("drops rows without their ids and fills what is absent", () => {
  expect(
    cleanDanglingReferences([
      { id: "o1", sourceId: "s", targetId: "t", metadata: [1], state: "dangling", targetTitle: "Gone" },
      { id: "o2", sourceId: "s" },
      { sourceId: "s", targetId: "t" },
      "row",
    ]),
  ).toEqual([
    {
      id: "o1",
      sourceId: "s",
      targetId: "t",
      targetLocator: "",
      kind: "",
      location: "",
      policy: "review",
      state: "dangling",
      metadata: {},
      sourceKind: "file",
      sourceLocator: "",
      sourceTitle: "",
      targetKind: "file",
      targetTitle: "Gone",
      targetState: "unknown",
    },
  ]);
  expect(cleanDanglingReferences({ not: "a list" })).toEqual([]);
});
