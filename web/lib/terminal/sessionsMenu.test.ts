import { describe, expect, it } from "vitest";

import { createSessionRegistry, type SessionRecord } from "./registry";
import {
  groupSessions,
  openSessionRecord,
  quickConnectAddress,
  railSessions,
  sessionRow,
  sessionsPopoverPlace,
  workspaceSessions,
  type OpenRecordDeps,
} from "./sessionsMenu";

function rec(id: string, over: Partial<SessionRecord> = {}): SessionRecord {
  const path = `terminal://local/${id}`;
  return {
    id,
    pseudoPath: path,
    ownerPath: path,
    workspaceRoot: "/home/u/notes",
    cwd: "/home/u/notes",
    label: "notes",
    kind: "local",
    provider: null,
    activity: "idle",
    createdAt: 1,
    ...over,
  };
}

// Three workspaces: a plain shell and a split pane in "notes", a busy and an idle agent in
// "api" (one stored with a trailing slash), and a record without a workspace.
function fixture(): SessionRecord[] {
  const store = { read: () => null, write: () => {} };
  const registry = createSessionRegistry(store, () => 0);
  const rows: SessionRecord[] = [
    rec("shell", { createdAt: 10 }),
    rec("pane", { pseudoPath: "terminal://local/pane", ownerPath: "terminal://local/shell", createdAt: 40 }),
    rec("busy", { kind: "agent", provider: "claude", workspaceRoot: "/srv/api", cwd: "", label: "Claude Code", createdAt: 30 }),
    rec("idle", { kind: "agent", provider: "codex", workspaceRoot: "/srv/api/", createdAt: 20 }),
    rec("lost", { workspaceRoot: "", createdAt: 5 }),
  ];
  rows.forEach((r) => registry.upsert(r));
  // the back end reports the claude session at work
  registry.applyList([{ id: "busy", agent: "claude", active: true }]);
  return [...registry.list()];
}

describe("what the buttons show", () => {
  it("counts this workspace's records and its running agents for the tab bar; every record for the rail", () => {
    const all = fixture();
    expect(workspaceSessions(all, "/home/u/notes/")).toEqual({ count: 2, running: 0 });
    expect(workspaceSessions(all, "/srv/api")).toEqual({ count: 2, running: 1 });
    expect(workspaceSessions(all, "/elsewhere")).toEqual({ count: 0, running: 0 });
    // roots keep their case on Linux
    expect(workspaceSessions(all, "/SRV/api").count).toBe(0);
  });

  it.each([
    ["no records", [], { titleSuffix: "", dot: null }],
    ["records, none at work", [rec("a"), rec("b", { provider: "codex" })], { titleSuffix: " · 2", dot: "static" }],
    ["an agent at work", [rec("a"), rec("b", { provider: "claude", activity: "active" })], { titleSuffix: " · 2", dot: "attention" }],
    // activity without an agent is no prompt running
    ["a shell marked active", [rec("a", { activity: "active" })], { titleSuffix: " · 1", dot: "static" }],
  ] as const)("rail: %s", (_, records, want) => {
    expect(railSessions(records as readonly SessionRecord[])).toEqual(want);
  });
});

describe("the popover's rows", () => {
  it("groups by workspace in the registry's newest-first order, trailing separators aside", () => {
    const groups = groupSessions(fixture());
    expect(groups.map((g) => [g.name, g.records.map((r) => r.id)])).toEqual([
      ["notes", ["pane", "shell"]],
      ["api", ["busy", "idle"]],
      // no workspace: the view names it "Unknown workspace"
      ["", ["lost"]],
    ]);
  });

  it("says what runs in each row and whether it is a split pane", () => {
    const byId = new Map(fixture().map((r) => [r.id, sessionRow(r)]));
    expect(byId.get("shell")).toMatchObject({ active: false, provider: null, split: false, title: "/home/u/notes", statusKey: "statusbar.sessions.open" });
    expect(byId.get("pane")).toMatchObject({ split: true });
    // an SSH or agent record without a folder shows its label as the title
    expect(byId.get("busy")).toMatchObject({ active: true, provider: "claude", title: "Claude Code", statusKey: "statusbar.sessions.promptRunning" });
    expect(byId.get("idle")).toMatchObject({ active: false, provider: "codex", statusKey: "statusbar.sessions.waiting" });
  });
});

describe("choosing a row", () => {
  function deps(current: string) {
    const calls: string[] = [];
    let root = current;
    const d: OpenRecordDeps = {
      currentRoot: () => root,
      switchTo: async (r) => {
        await Promise.resolve();
        calls.push(`switch ${r}`);
        root = r;
      },
      open: (ref, name) => calls.push(`open ${ref.root} ${ref.relPath} "${name}"`),
      focus: (owner, id) => calls.push(`focus ${owner} ${id}`),
    };
    return { d, calls };
  }

  it("opens the tab that holds the pane, under the record's label, and focuses the pane", async () => {
    const { d, calls } = deps("/home/u/notes/");
    const pane = fixture().find((r) => r.id === "pane")!;
    await openSessionRecord(pane, d);
    expect(calls).toEqual(['open /home/u/notes terminal://local/shell "notes"', "focus terminal://local/shell pane"]);
  });

  it("switches to another workspace first, and opens only once it is there", async () => {
    const { d, calls } = deps("/home/u/notes");
    const busy = fixture().find((r) => r.id === "busy")!;
    await openSessionRecord(busy, d);
    expect(calls).toEqual(["switch /srv/api", 'open /srv/api terminal://local/busy "Claude Code"', "focus terminal://local/busy busy"]);
  });

  it("opens a record without a workspace in the open one", async () => {
    const { d, calls } = deps("/home/u/notes");
    await openSessionRecord(fixture().find((r) => r.id === "lost")!, d);
    expect(calls[0]).toBe('open /home/u/notes terminal://local/lost "notes"');
  });
});

describe("placing the popover", () => {
  const viewport = { width: 1280, height: 800 };
  it.each([
    // the tab bar's button near the right edge: right-aligned below it
    ["below", { left: 1200, top: 40, right: 1230, bottom: 64 }, viewport, { left: 810, top: 68, width: 420, maxHeight: 480 }],
    // too near the left edge: kept 8 px inside
    ["below", { left: 20, top: 40, right: 50, bottom: 64 }, viewport, { left: 8, top: 68, width: 420, maxHeight: 480 }],
    // a narrow window: 94 % wide, and the height left below the anchor minus 34 px
    ["below", { left: 300, top: 300, right: 330, bottom: 324 }, { width: 400, height: 500 }, { left: 8, top: 328, width: 376, maxHeight: 138 }],
    // the rail: to the right of its button, at most 520 px high in a tall window
    ["beside", { left: 0, top: 90, right: 44, bottom: 130 }, { width: 1280, height: 1400 }, { left: 50, top: 90, width: 420, maxHeight: 520 }],
  ] as const)("%s %o", (side, anchor, vp, want) => {
    const got = sessionsPopoverPlace(anchor, side, vp);
    expect({ ...got, width: Math.round(got.width), left: Math.round(got.left) }).toEqual(want);
  });
});

describe("the quick-connect menu's address line", () => {
  it.each([
    [{ user: "root", host: "box", port: 22 }, "root@box"],
    [{ user: "deploy", host: "10.0.0.5", port: 2200 }, "deploy@10.0.0.5:2200"],
  ])("%o → %s", (p, want) => expect(quickConnectAddress(p)).toBe(want));
});
