import { describe, expect, it } from "vitest";

import type { ScanEntry } from "../api/types";
import { addTextLinks, backlinksTo, buildLinkIndex, linkKey, patchLinkIndex, resolveLink, textHash, wikiLinks } from ".";
import { SECRET_SEAL } from "@/lib/secret";
import { registerNoteSeal } from "../data/seal";

// secret notes are sealed once their feature registers its seal, as it does in the window
registerNoteSeal(SECRET_SEAL);

const note = (relPath: string, text: string): ScanEntry => ({
  relPath,
  name: relPath.slice(relPath.lastIndexOf("/") + 1).replace(/\.md$/, ""),
  modifiedMs: 0,
  downloaded: true,
  text,
});

describe("link keys", () => {
  it.each([
    ["Plan", "plan"],
    ["  Projects\\Plan.MD ", "projects/plan"],
    ["./././Projects//Plan.md", "projects/plan"],
    ["Caf%C3%A9%20Notes", "café notes"],
    ["100%/Plan", "100%/plan"], // a segment that does not decode stays as written
    ["Cafe\u0301", "café"], // NFC
  ])("%j → %j", (text, key) => expect(linkKey(text)).toBe(key));

  it("finds links and embeds, trims target and alias, skips empty targets and line breaks", () => {
    expect(wikiLinks("[[A]] ![[B.png]] [[ C | see ]] [[ ]] [[D|]] [[E\nF]] [[G|x\ny]]")).toEqual([
      { target: "A" },
      { target: "B.png" },
      { target: "C", alias: "see" },
      { target: "D" },
    ]);
  });
});

describe("resolution and backlinks", () => {
  const index = buildLinkIndex([
    note("Projects/Plan.md", "---\ntitle: Plan\n---\nSee [[Plan]] myself and [[Ideas]]"),
    note("Home.md", "[[Plan]], [[plan.md]], [[Projects/Plan|the plan]], [[Plan#Goals]] and [[Nowhere]]"),
    note("Ideas.md", "---\ntitle: Big ideas\n---\nBack to [[home]] and [[Vault]]"),
    note("Vault.md", "---\ntitle: Vault\nsecret: enc-v1\n---\n[[Home]] hidden"),
  ]);

  it("resolves Plan, plan.md, Projects/Plan and a heading of it to Projects/Plan.md; an unknown target to null", () => {
    expect(index.notes["Home.md"].outgoing.map((l) => [l.target, l.alias, l.relPath])).toEqual([
      ["Plan", undefined, "Projects/Plan.md"],
      ["plan.md", undefined, "Projects/Plan.md"],
      ["Projects/Plan", "the plan", "Projects/Plan.md"],
      ["Plan#Goals", undefined, "Projects/Plan.md"],
      ["Nowhere", undefined, null],
    ]);
    expect([resolveLink(index, "big ideas"), resolveLink(index, "Ideas"), resolveLink(index, "Nowhere")]).toEqual(["Ideas.md", "Ideas.md", null]);
  });

  it("lists each linking note once, never a note as its own backlink, and none for an unknown target", () => {
    expect(backlinksTo(index, "Projects/Plan.md")).toEqual(["Home.md"]);
    expect(backlinksTo(index, "Ideas.md")).toEqual(["Projects/Plan.md"]);
    expect(Object.keys(index.backlinks)).not.toContain("Nowhere");
  });

  it("keeps no text and no links of a secret note; links to it still resolve", () => {
    expect(index.notes["Vault.md"]).toMatchObject({ title: "Vault", textLength: 0, textHash: textHash(""), outgoing: [] });
    expect(backlinksTo(index, "Vault.md")).toEqual(["Ideas.md"]);
    expect(backlinksTo(index, "Home.md")).toEqual(["Ideas.md"]);
  });

  it("a later note wins a shared key", () => {
    const twice = buildLinkIndex([note("A/Plan.md", ""), note("B/Plan.md", ""), note("Home.md", "[[Plan]]")]);
    expect(twice.notes["Home.md"].outgoing[0].relPath).toBe("B/Plan.md");
  });
});

describe("the save patch", () => {
  const base = buildLinkIndex([note("A.md", "[[B]]"), note("B.md", "plain"), note("C.md", "[[B]]")]);

  it("replaces the note's text and links and remakes the backlinks in note order", () => {
    const once = patchLinkIndex(base, "A.md", "A", "now [[C]] and [[A]]")!;
    expect(once.notes["A.md"]).toMatchObject({ textLength: "now [[C]] and [[A]]".length, textHash: textHash("now [[C]] and [[A]]") });
    expect(once.backlinks).toEqual({ "B.md": ["C.md"], "C.md": ["A.md"] });
    const back = patchLinkIndex(once, "A.md", "A", "[[B]]")!;
    expect(back.backlinks).toEqual({ "B.md": ["A.md", "C.md"] });
    expect(base.backlinks).toEqual({ "B.md": ["A.md", "C.md"] }); // the cached index is not changed in place
  });

  it("answers null (rebuild) for a note it does not hold or a changed title", () => {
    expect(patchLinkIndex(base, "New.md", "New", "")).toBeNull();
    expect(patchLinkIndex(base, "A.md", "Renamed", "")).toBeNull();
  });
});

describe("links of texts about notes", () => {
  const base = buildLinkIndex([note("A.md", "[[B]]"), note("B.md", ""), note("C.md", "")]);
  const on = (relPath: string, body: string) => ({ relPath, body });

  it("add the links of texts about a note, once per note, marked with their source", () => {
    const next = addTextLinks(base, [on("A.md", "see [[C]] and [[B]] and [[C|again]] and [[A]]")], "comment");
    expect(next.notes["A.md"].outgoing.map((l) => [l.target, l.relPath, l.via])).toEqual([
      ["B", "B.md", undefined],
      ["C", "C.md", "comment"],
    ]);
    expect(next.backlinks).toEqual({ "B.md": ["A.md"], "C.md": ["A.md"] });
    // links from comments stay through a save of the note
    expect(patchLinkIndex(next, "A.md", "A", "")!.backlinks).toEqual({ "C.md": ["A.md"] });
  });

  it("answer the same index when no text adds a link", () => {
    expect(addTextLinks(base, [on("A.md", "[[Nowhere]] [[A]]"), on("Missing.md", "[[B]]")], "comment")).toBe(base);
  });
});
