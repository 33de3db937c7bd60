import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { installFakeShell } from "@/lib/client/testing";
import { createFakeWorkspace } from "@/lib/workspace/sync/testing";

const fake = vi.hoisted(() => ({ ws: null as unknown as ReturnType<typeof createFakeWorkspace> }));
vi.mock("@/lib/workspace/api", async (original) => ({ ...(await original<object>()), getWorkspaceApi: (root: string) => fake.ws.api(root) }));

import { encodeEnvelope, fanOutFolderRename, fanOutRename, startWorkspaceSync, syncedFiles } from "@/lib/workspace";

import { ACTIVITY_FILE, activityKey, activityStampKey, logActivity, readActivities, startActivitySync, type ActivityEntry } from "./activity";
import { contributeAgents } from "./contribute";
import { readRuns, recordRun } from "./runLog";
import { addTask, readTasks, updateTask } from "./tasks";

const ROOT = "/home/u/Notes";
const NOW = Date.parse("2026-03-01T12:00:00Z");

const entry = (id: string, at: string, title = id): ActivityEntry => ({ id, at, agentId: "master", agentName: "마스터", kind: "task-run", title });
const fileOf = (updatedAt: number, activities: unknown[]) => encodeEnvelope(updatedAt, { activities }, "desktop", "log");
const flush = async () => {
  for (let i = 0; i < 10; i++) await Promise.resolve();
};

const stops: Array<() => void> = [];
beforeEach(() => {
  fake.ws = createFakeWorkspace();
  localStorage.clear();
  installFakeShell();
  vi.useFakeTimers({ now: NOW });
});
afterEach(() => {
  stops.splice(0).forEach((s) => s());
  vi.useRealTimers();
});

function start() {
  const sync = startActivitySync(ROOT);
  stops.push(sync.stop);
  return sync;
}

describe("activity log sync", () => {
  it("merges a newer file, the local entry winning, and pushes when the ids differ", async () => {
    localStorage.setItem(
      activityKey(ROOT),
      JSON.stringify({ activities: [entry("shared", "2026-03-01T10:00:00Z", "local"), entry("mine", "2026-03-01T09:00:00Z")] }),
    );
    fake.ws.put(
      ROOT,
      ACTIVITY_FILE,
      fileOf(NOW - 1000, [
        entry("shared", "2026-03-01T10:00:00Z", "file"),
        entry("theirs", "2026-03-01T11:00:00Z"),
        { id: "x", kind: "note-edit", at: "" },
      ]),
    );
    const applied = vi.fn();
    window.addEventListener("orvane:agent-activity-applied", applied);
    start();
    await flush();
    window.removeEventListener("orvane:agent-activity-applied", applied);
    expect(readActivities(ROOT).map((a) => [a.id, a.title])).toEqual([
      ["theirs", "theirs"],
      ["shared", "local"],
      ["mine", "mine"],
    ]);
    expect(applied).toHaveBeenCalledTimes(1);
    const written = fake.ws.writes.filter((w) => w.relPath === ACTIVITY_FILE);
    expect(written).toHaveLength(1);
    const pushed = JSON.parse(written[0].text);
    expect(pushed).toMatchObject({ version: 1, updatedAt: NOW, device: expect.any(String) });
    expect(pushed.log.activities.map((a: ActivityEntry) => a.id)).toEqual(["theirs", "shared", "mine"]);
    expect(localStorage.getItem(activityStampKey(ROOT))).toBe(String(NOW));
  });

  it("pushes nothing after a merge that leaves the file's ids, and ignores a file no newer than the stamp", async () => {
    fake.ws.put(ROOT, ACTIVITY_FILE, fileOf(NOW - 1000, [entry("a", "2026-03-01T10:00:00Z")]));
    start();
    await flush();
    expect(readActivities(ROOT).map((a) => a.id)).toEqual(["a"]);
    expect(fake.ws.writes).toHaveLength(0);

    fake.ws.put(ROOT, ACTIVITY_FILE, fileOf(NOW - 1000, [entry("b", "2026-03-01T11:00:00Z")]));
    await vi.advanceTimersByTimeAsync(30_000);
    window.dispatchEvent(new Event("focus"));
    await flush();
    expect(readActivities(ROOT).map((a) => a.id)).toEqual(["a"]);
  });

  it("pushes 1.2 s after the last append", async () => {
    start();
    await flush();
    logActivity(ROOT, { agentId: "master", kind: "task-run", title: "one" });
    await vi.advanceTimersByTimeAsync(1000);
    logActivity(ROOT, { agentId: "master", kind: "task-run", title: "two" });
    await vi.advanceTimersByTimeAsync(1199);
    expect(fake.ws.writes).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    await flush();
    expect(fake.ws.writes).toHaveLength(1);
    expect(JSON.parse(fake.ws.writes[0].text).log.activities.map((a: ActivityEntry) => a.title)).toEqual(["two", "one"]);
  });
});

describe("activity log", () => {
  it("keeps the 200 newest: the 201st append pushes the oldest out", () => {
    for (let i = 0; i < 201; i++) logActivity(ROOT, { agentId: "master", kind: "goal-plan", title: `n${i}` }, new Date(NOW + i));
    const list = readActivities(ROOT);
    expect(list).toHaveLength(200);
    expect(list[0].title).toBe("n200");
    expect(list[199].title).toBe("n1");
  });

  it("an append that storage refuses leaves the log and does not throw", () => {
    logActivity(ROOT, { agentId: "master", kind: "goal-plan", title: "kept" });
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    expect(logActivity(ROOT, { agentId: "master", kind: "goal-plan", title: "lost" })).toBeNull();
    vi.restoreAllMocks();
    expect(readActivities(ROOT).map((a) => a.title)).toEqual(["kept"]);
  });
});

describe("generic sync with the hub's codecs", () => {
  it("registers the hub's nine files after the frame's own, and takes them back", () => {
    const undo = contributeAgents();
    const names = () => syncedFiles().map((f) => f.relPath.replace(".orvane/", ""));
    expect(names()).toEqual([
      "workspace.json",
      "favorites.json",
      "team.json",
      "goals.json",
      "tasks.json",
      "schedules.json",
      "decisions.json",
      "orchestration-runs.json",
      "link-digest.json",
      "skills.json",
      "workflows.json",
    ]);
    expect(syncedFiles().filter((f) => f.pushRepairs).map((f) => f.relPath)).toEqual([".orvane/team.json", ".orvane/goals.json", ".orvane/tasks.json", ".orvane/decisions.json"]);
    undo();
    expect(names()).toEqual(["workspace.json", "favorites.json"]);
  });

  it("applies a tasks file repaired and pushes it back normalised", async () => {
    const undo = contributeAgents();
    stops.push(undo);
    fake.ws.put(
      ROOT,
      ".orvane/tasks.json",
      encodeEnvelope(NOW - 5000, [
        { id: "t1", title: "First", status: "blocked", tags: ["#a", "A"] },
        { id: "t1", title: "Repeat" },
      ]),
    );
    stops.push(startWorkspaceSync(ROOT));
    await flush();
    expect(readTasks(ROOT)).toEqual([{ id: "t1", title: "First", detail: "", status: "todo", tags: ["a"], createdAt: "", updatedAt: 0 }]);
    await flush();
    const back = fake.ws.writes.filter((w) => w.relPath === ".orvane/tasks.json");
    expect(back).toHaveLength(1);
    expect(JSON.parse(back[0].text).data).toEqual([
      { id: "t1", title: "First", detail: "", status: "todo", tags: ["a"], createdAt: "", updatedAt: 0 },
    ]);
  });
});

describe("renames and moves", () => {
  it("the tasks' result documents, the activities' links and documents and the runs' links follow", async () => {
    stops.push(contributeAgents());
    const task = addTask(ROOT, { title: "Report" })!;
    updateTask(ROOT, task.id, { resultDocs: ["out/report.md", "keep.md"] });
    logActivity(ROOT, { agentId: "master", kind: "task-run", title: "Ran", href: "out/report.md", resultDocs: ["out/report.md"] });
    logActivity(ROOT, { agentId: "master", kind: "task-run", title: "Web", href: "https://x.test/out/report.md" });
    recordRun(ROOT, { kind: "task-run", title: "Run", href: "out/report.md" });
    await fanOutRename(ROOT, ROOT, [{ from: "out/report.md", to: "done/report.md" }]);
    await fanOutFolderRename(ROOT, ROOT, "done", "archive");
    await fanOutRename(ROOT, "/elsewhere", [{ from: "keep.md", to: "gone.md" }]);
    expect(readTasks(ROOT)[0].resultDocs).toEqual(["archive/report.md", "keep.md"]);
    expect(readActivities(ROOT).map((a) => [a.href, a.resultDocs])).toEqual([
      ["https://x.test/out/report.md", undefined],
      ["archive/report.md", ["archive/report.md"]],
    ]);
    expect(readRuns(ROOT)[0].href).toBe("archive/report.md");
  });
});
