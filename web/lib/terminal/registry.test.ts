import { describe, expect, it } from "vitest";

import { createSessionRegistry, loadRecords, type RegistryStore, type SessionRecord } from "./registry";

const base = {
  id: "a",
  pseudoPath: "terminal://local/a",
  ownerPath: "terminal://local/a",
  workspaceRoot: "/ws",
  cwd: "/ws",
  label: "ws",
  kind: "local",
};

function memoryStore(initial: unknown): RegistryStore & { writes: string[] } {
  const writes: string[] = [];
  return { writes, read: () => initial, write: (t) => void writes.push(t) };
}

describe("loading the registry", () => {
  it("keeps only well-formed records and normalises the rest", () => {
    const raw = [
      { ...base, provider: "claude", activity: "active", resumeSessionId: "r1", createdAt: 5 },
      { ...base, id: "b", provider: "bash", resumeSessionId: "" },
      { ...base, id: "c", kind: "telnet" },
      { ...base, id: "d", label: 3 },
      { ...base, id: "e", cwd: undefined },
      { ...base, id: "a", label: "duplicate" },
      "text",
      null,
      [base],
    ];
    expect(loadRecords(raw, 100)).toEqual<SessionRecord[]>([
      { ...base, kind: "local", provider: "claude", activity: "idle", resumeSessionId: "r1", createdAt: 5 },
      { ...base, id: "b", kind: "local", provider: null, activity: "idle", createdAt: 100 },
    ]);
  });

  it.each([
    ["not an array", { a: 1 }],
    ["null", null],
  ])("reads %s as empty", (_n, raw) => {
    expect(loadRecords(raw, 0)).toEqual([]);
  });

  it("gives an empty registry when storage cannot be read", () => {
    const reg = createSessionRegistry({
      read: () => {
        throw new Error("denied");
      },
      write: () => {},
    });
    expect(reg.list()).toEqual([]);
  });
});

describe("the registry", () => {
  it("merges an update with the stored record and lists newest first", () => {
    const store = memoryStore([{ ...base, provider: "codex", resumeSessionId: "r1", createdAt: 1 }]);
    let now = 50;
    const reg = createSessionRegistry(store, () => now);
    reg.upsert({ ...base, kind: "local", label: "renamed", createdAt: 99 });
    now = 60;
    reg.upsert({ ...base, id: "b", kind: "local" });
    expect(reg.get("a")).toMatchObject({ label: "renamed", provider: "codex", resumeSessionId: "r1", createdAt: 1 });
    expect(reg.list().map((r) => r.id)).toEqual(["b", "a"]);
    expect(JSON.parse(store.writes.at(-1)!)).toHaveLength(2);
    reg.remove("b");
    expect(reg.isKnown("b")).toBe(false);
    expect(reg.ofWorkspace("/ws/").map((r) => r.id)).toEqual(["a"]);
  });

  it("applies the back end's list", () => {
    const store = memoryStore([
      { ...base, id: "gone-live" },
      { ...base, id: "gone-elsewhere" },
      { ...base, id: "agent", resumeSessionId: "old" },
      { ...base, id: "same", provider: "claude" },
    ]);
    const reg = createSessionRegistry(store, () => 1);
    reg.list();
    reg.markLive("gone-live");
    reg.applyList([
      { id: "agent", agent: "claude", active: true, resumeSessionId: null },
      { id: "same", agent: "claude", active: false, resumeSessionId: null },
      { id: "stranger", agent: "codex", active: true },
    ]);
    expect(reg.ids().sort()).toEqual(["agent", "gone-elsewhere", "same"]);
    expect(reg.isLive("gone-live")).toBe(false);
    expect(reg.get("agent")).toMatchObject({ provider: "claude", activity: "active", resumeSessionId: "old" });
    expect(store.writes).toHaveLength(1);
    // nothing changed: nothing written
    reg.applyList([
      { id: "agent", agent: "claude", active: true },
      { id: "same", agent: "claude", active: false },
      { id: "gone-elsewhere", agent: null, active: false },
    ]);
    expect(store.writes).toHaveLength(1);
    reg.applyList([{ id: "agent", agent: "claude", active: false, resumeSessionId: "new" }]);
    expect(reg.get("agent")).toMatchObject({ activity: "idle", resumeSessionId: "new" });
  });
});
