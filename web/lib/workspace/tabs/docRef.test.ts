import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { terminalSessionId } from "@/lib/terminal";
import { setTerminalSessions } from "@/lib/terminal/testing";

import { displayTab } from "./displayTabs";
import { docKey, remapKey, tabKey, webAddress, webPath } from "./docRef";
import { readNoteView } from "./noteView";

const R = "/home/u/ws";

// terminals as the window registers their kind
beforeAll(() => setTerminalSessions({ isKnown: () => true }));
afterAll(() => setTerminalSessions(null));

describe("document references", () => {
  it.each([
    ["terminal://local/s1", "s1"],
    ["terminal://local/a/b/s2", "s2"],
    ["terminal://ssh/prof/s3", "s3"],
    ["terminal://agent/claude/s4", "s4"],
    ["terminal://ssh/prof", null],
    ["terminal://other/x", null],
    ["notes/a.md", null],
  ])("%s has session %s", (path, id) => {
    expect(terminalSessionId(path)).toBe(id);
  });

  it("web pages round-trip their address; a remainder that does not decode shows raw", () => {
    const address = "https://example.org/a b?q=한&x=1#f";
    expect(webAddress(webPath(address))).toBe(address);
    expect(webAddress("web://%E0%A4%A")).toBe("%E0%A4%A");
  });

  it("keys keep case, fold NFC, separators and a trailing root slash; terminal tab keys stay as they are", () => {
    expect(docKey({ root: `${R}/`, relPath: "\\Docs\\Cafe\u0301.md" })).toBe(docKey({ root: R, relPath: "Docs/Caf\u00e9.md" }));
    expect(docKey({ root: R, relPath: "A.md" })).not.toBe(docKey({ root: R, relPath: "a.md" }));
    expect(tabKey({ root: R, relPath: "/x.md" })).toBe(`${R}::x.md`);
    expect(tabKey({ root: R, relPath: "terminal://local/\\x" })).toBe(`${R}::terminal://local/\\x`);
    expect(remapKey(docKey({ root: R, relPath: "F/x.md" }), { type: "renameFolder", root: R, from: "F", to: "G" })).toBe(
      docKey({ root: R, relPath: "G/x.md" }),
    );
    expect(remapKey(docKey({ root: R, relPath: "FF/x.md" }), { type: "deleteFolder", root: R, folder: "F" })).toBe(
      docKey({ root: R, relPath: "FF/x.md" }),
    );
  });

  it("note view options read unknown fonts as default", () => {
    localStorage.setItem(`orvane:note-view:${R}\u0000a.md`, JSON.stringify({ fullWidth: true, font: "comic" }));
    expect(readNoteView(R, "a.md")).toEqual({ fullWidth: true, smallText: false, font: "default" });
  });
});

describe("displayed tab names", () => {
  const terminals = {
    isKnown: () => true,
    info: (id: string) => (({ s1: { cwd: "/home/u/proj/" }, s2: { profileName: "Prod" }, s3: { user: "me" } }) as Record<string, object>)[id] ?? null,
  };
  beforeAll(() => setTerminalSessions(terminals));
  const listings = {
    root: R,
    notes: [{ relPath: "a.md", name: "Listed note", modifiedMs: 1, downloaded: true }],
    files: [
      { relPath: "p.png", name: "listed.png", ext: "png", kind: "image" as const, mime: "image/png", modifiedMs: 1, size: 1, downloaded: true },
    ],
  };
  it.each([
    ["terminal://agent/codex/s9", undefined, "codex"],
    ["terminal://agent//s9", undefined, "agent"],
    ["terminal://local/s1", undefined, "proj"],
    ["terminal://local/s0", undefined, "Terminal"],
    ["terminal://ssh/p/s2", undefined, "Prod"],
    ["terminal://ssh/p/s3", undefined, "ssh: me@?"],
    ["web://https%3A%2F%2Fa.org", undefined, "https://a.org"],
    ["web://https%3A%2F%2Fa.org", "Saved", "Saved"],
    ["a.md", "Stored", "Listed note"],
    ["b.md", "Stored", "Stored"],
    ["dir/c.md", undefined, "c"],
    ["p.png", undefined, "listed.png"],
    ["dir/q.tar.gz", undefined, "q.tar.gz"],
  ])("%s (stored name %s) is named %s", (relPath, name, shown) => {
    expect(displayTab({ root: R, relPath, ...(name ? { name } : {}) }, listings).name).toBe(shown);
  });

  it("listings of another folder are not used", () => {
    expect(displayTab({ root: "/elsewhere", relPath: "a.md" }, listings).name).toBe("a");
  });
});
