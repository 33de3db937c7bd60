// The reminders client over a fake shell: the arguments each call sends, the rows it reads, the
// back end's failure text passed on, the off-desktop refusal, and the filter to a workspace's lists.
import { afterEach, describe, expect, it } from "vitest";

import { installFakeShell } from "@/lib/client/testing";

import { linkedReminderLists, remindersClient, remindersOfLists } from "./index";

let shell: ReturnType<typeof installFakeShell> | null = null;
afterEach(() => {
  shell?.uninstall();
  shell = null;
});

describe("the reminders client", () => {
  it.each([
    [
      "create with every part",
      () => remindersClient.create({ listName: "Home", title: "Buy", dueIso: "2026-01-02", priority: "high", notes: "n" }),
      "reminders_create",
      { listName: "Home", title: "Buy", dueIso: "2026-01-02", priority: 1, notes: "n" },
    ],
    [
      "create in the default list, low",
      () => remindersClient.create({ listName: "", title: "T", priority: "low" }),
      "reminders_create",
      { listName: "", title: "T", priority: 9 },
    ],
    [
      "update clearing the due date and notes",
      () => remindersClient.update("r1", { dueIso: "", notes: "" }),
      "reminders_update",
      { id: "r1", due: "", notes: "" },
    ],
    ["update keeping what is absent", () => remindersClient.update("r1", { title: "New" }), "reminders_update", { id: "r1", title: "New" }],
    ["setCompleted", () => remindersClient.setCompleted("r1", false), "reminders_set_completed", { id: "r1", completed: false }],
    ["remove", () => remindersClient.remove("r1"), "reminders_delete", { id: "r1" }],
    ["fetchByList", () => remindersClient.fetchByList("Work"), "reminders_fetch", { listName: "Work" }],
  ])("%s sends its arguments", async (_name, act, cmd, args) => {
    shell = installFakeShell(async () => "id-1");
    await act();
    expect(shell.calls).toEqual([{ cmd, args }]);
  });

  it("reads the rows, dropping those without an id", async () => {
    shell = installFakeShell(async () => [
      { id: "a", title: "A", completed: false, priority: 0, listName: "Home" },
      { id: "b", title: "B", completed: true, priority: 5, dueIso: "2026-01-02T00:00:00Z", notes: "x" },
      { title: "no id" },
    ]);
    expect(await remindersClient.fetchIncomplete()).toEqual([
      { id: "a", title: "A", completed: false, priority: 0, listName: "Home" },
      { id: "b", title: "B", completed: true, priority: 5, dueIso: "2026-01-02T00:00:00Z", notes: "x" },
    ]);
  });

  it("rejects with the back end's text, and off the desktop with the fixed one", async () => {
    shell = installFakeShell(async () => Promise.reject("미리알림 연동 실패: 항목을 찾을 수 없습니다"));
    await expect(remindersClient.remove("x")).rejects.toThrow("미리알림 연동 실패: 항목을 찾을 수 없습니다");
    shell.uninstall();
    shell = null;
    await expect(remindersClient.fetchIncomplete()).rejects.toThrow("Task list (reminders) integration is only available in the Linux desktop app.");
  });

  it("filters to a workspace's linked lists", () => {
    expect(linkedReminderLists({ todoGroups: [" A ", "", "A", "B"], todoListName: "L" })).toEqual(["A", "B"]);
    expect(linkedReminderLists({ todoGroups: [], todoListName: " L " })).toEqual(["L"]);
    expect(linkedReminderLists({ name: "Proj" })).toEqual(["Proj"]);
    expect(linkedReminderLists({})).toEqual(["ORVANE"]);
    const rows = [{ listName: "A" }, { listName: "C" }, {}];
    expect(remindersOfLists(rows, ["A", "B"])).toEqual([{ listName: "A" }]);
  });
});
