import { afterAll, describe, expect, it } from "vitest";

import { documentViewFor, webPath } from "@/lib/workspace";

import { contributeViewers } from "./contribute";

const undo = contributeViewers();
afterAll(undo);
const viewOf = (relPath: string) => documentViewFor({ root: "/ws", relPath })?.id;

describe("the viewers' contribution", () => {
  it("takes every file kind but notes, and web pages", () => {
    expect([
      viewOf("Data/a.csv"),
      viewOf("report.hwp"),
      viewOf("Dockerfile.dev"),
      viewOf("clip.webm"),
      viewOf("README"),
      viewOf("site.lnk"),
      viewOf("logo.svg"),
    ]).toEqual(["files", "files", "files", "files", "files", "files", "files"]);
    expect(viewOf(webPath("https://example.com/a b"))).toBe("web");
    expect([viewOf("Notes/a.md"), viewOf("b.mdx"), viewOf("terminal://local/t1")]).toEqual([undefined, undefined, undefined]);
  });
});
