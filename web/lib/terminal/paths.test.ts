import { describe, expect, it } from "vitest";

import { parseSessionPath, sessionIdOfPath } from "./paths";

describe("session paths", () => {
  it.each([
    ["terminal://local/abc", { kind: "local", sessionId: "abc", profileId: "", provider: null }],
    ["terminal://ssh/prof/abc", { kind: "ssh", sessionId: "abc", profileId: "prof", provider: null }],
    ["terminal://agent/claude/abc", { kind: "agent", sessionId: "abc", profileId: "", provider: "claude" }],
    ["terminal://agent/codex/abc", { kind: "agent", sessionId: "abc", profileId: "", provider: "codex" }],
    // any other segment is no provider: the path never chooses the program
    ["terminal://agent/bash/abc", { kind: "agent", sessionId: "abc", profileId: "", provider: null }],
    ["terminal://agent/..%2Fbin%2Fsh/abc", { kind: "agent", sessionId: "abc", profileId: "", provider: null }],
    ["terminal://agent/Claude/abc", { kind: "agent", sessionId: "abc", profileId: "", provider: null }],
    // a first segment other than ssh and agent reads as local; missing segments read as empty
    ["terminal://weird/abc", { kind: "local", sessionId: "abc", profileId: "", provider: null }],
    ["terminal://agent", { kind: "agent", sessionId: "", profileId: "", provider: null }],
    ["terminal://ssh/prof", { kind: "ssh", sessionId: "", profileId: "prof", provider: null }],
    ["terminal://local/", { kind: "local", sessionId: "", profileId: "", provider: null }],
  ])("%s", (path, parsed) => {
    expect(parseSessionPath(path)).toEqual(parsed);
  });

  it.each([
    ["terminal://local/a", "a"],
    ["terminal://ssh/p/b", "b"],
    ["terminal://agent/codex/c", "c"],
    ["notes/a.md", ""],
    ["local/a", ""],
  ])("the session id of %s is %j", (path, id) => {
    expect(sessionIdOfPath(path)).toBe(id);
  });
});
