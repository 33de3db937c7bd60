import { describe, expect, it } from "vitest";

import { contributeViewers } from "@/components/viewers";
import { documentViewFor } from "@/lib/workspace";

import { contributeMindmap } from "./contribute";

const viewOf = (relPath: string) => documentViewFor({ root: "/ws", relPath })?.id;

describe("the mind maps' document view", () => {
  it("shows .xmind files over the file views, which take them back once it is gone", () => {
    const viewers = contributeViewers();
    const mindmap = contributeMindmap();
    expect([viewOf("maps/Plan.xmind"), viewOf("maps/PLAN.XMIND"), viewOf("data.csv")]).toEqual(["mindmap", "mindmap", "files"]);
    mindmap();
    expect(viewOf("maps/Plan.xmind")).toBe("files");
    viewers();
  });
});
