// The reminder, calendar, contact, Sticky Note and object tools through the one executor, over a
// fake desktop shell that answers the personal-data commands as the back end does: what each tool
// sends, its texts and effects, its refusals, and the refreshes its effects cause.
import { QueryClient } from "@tanstack/react-query";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { installFakeShell } from "@/lib/client/testing";

import { applyToolEffects, executeAssistantTool, registerTool, type StickyNoteItem, type ToolContext } from "./index";

type Answer = (args: Record<string, unknown>) => unknown;
let answers: Record<string, Answer>;
let shell: ReturnType<typeof installFakeShell>;

beforeEach(() => {
  answers = {};
  shell = installFakeShell(async (cmd, args) => {
    const answer = answers[cmd];
    if (!answer) throw new Error(`no answer for ${cmd}`);
    return answer((args ?? {}) as Record<string, unknown>);
  });
});
afterEach(() => shell.uninstall());

const run = (name: string, args: Record<string, unknown> = {}, ctx: ToolContext = {}) =>
  executeAssistantTool("/w", { id: "c1", name, arguments: args }, ctx);
const sent = (cmd: string) => shell.calls.filter((c) => c.cmd === cmd).map((c) => c.args);
const rows = (content: string) => JSON.parse(content.slice(content.indexOf("\n") + 1)) as unknown[];

const reminder = (id: string, listName: string) => ({ id, title: id, completed: false, priority: 0, listName });
const INCOMPLETE = [reminder("a", "Home"), reminder("b", "Work"), reminder("c", "Proj")];

describe("list_reminders", () => {
  it.each([
    ["a list name", { listName: " Work " }, { todoGroups: ["Home"] }, '2 reminders in "Work"', "reminders_fetch", ["a", "b"]],
    [
      "groups",
      {},
      { todoGroups: ["Home", " Proj ", ""], todoListName: "Work" },
      "2 reminders incomplete (this workspace)",
      "reminders_incomplete",
      ["a", "c"],
    ],
    ["only todoListName", {}, { todoListName: "Work" }, "1 reminders incomplete (this workspace)", "reminders_incomplete", ["b"]],
    ["neither", {}, {}, "3 reminders incomplete (all lists)", "reminders_incomplete", ["a", "b", "c"]],
  ])("with %s", async (_case, args, ctx, head, cmd, ids) => {
    answers.reminders_fetch = () => INCOMPLETE.slice(0, 2);
    answers.reminders_incomplete = () => INCOMPLETE;
    const r = await run("list_reminders", args, ctx);
    expect(r.isError).toBeUndefined();
    expect(r.content.split("\n")[0]).toBe(head);
    expect((rows(r.content) as Array<{ id: string }>).map((x) => x.id)).toEqual(ids);
    expect(shell.calls.map((c) => c.cmd)).toEqual([cmd]);
    if (cmd === "reminders_fetch") expect(sent(cmd)).toEqual([{ listName: "Work" }]);
  });

  it("shows 800 of 801 reminders, counting all of them", async () => {
    answers.reminders_incomplete = () => Array.from({ length: 801 }, (_, i) => reminder(`r${i}`, "Home"));
    const r = await run("list_reminders");
    expect(r.content.split("\n")[0]).toBe("801 reminders incomplete (all lists)");
    expect(rows(r.content)).toHaveLength(800);
  });
});

describe("the reminder changes", () => {
  it.each([
    ["title only, no list anywhere", { title: " Buy milk " }, {}, 'Created reminder "Buy milk" (id r9).', { listName: "", title: "Buy milk" }],
    [
      "the workspace's list",
      { title: "T" },
      { todoListName: "ORVANE" },
      'Created reminder "T" in "ORVANE" (id r9).',
      { listName: "ORVANE", title: "T" },
    ],
    [
      "every part",
      { title: "T", listName: "Home", dueIso: "2026-03-01T09:00:00Z", priority: "high", notes: "bring a bag" },
      { todoListName: "ORVANE" },
      'Created reminder "T" in "Home" due 2026-03-01T09:00:00Z (high priority) with a note (id r9).',
      { listName: "Home", title: "T", dueIso: "2026-03-01T09:00:00Z", priority: 1, notes: "bring a bag" },
    ],
    ["the priority none dropped", { title: "T", priority: "none" }, {}, 'Created reminder "T" (id r9).', { listName: "", title: "T" }],
    ["an unknown priority dropped", { title: "T", priority: "urgent" }, {}, 'Created reminder "T" (id r9).', { listName: "", title: "T" }],
  ])("add_reminder with %s", async (_case, args, ctx, content, command) => {
    answers.reminders_create = () => "r9";
    expect(await run("add_reminder", args, ctx)).toEqual({ content, remindersChanged: true });
    expect(sent("reminders_create")).toEqual([command]);
  });

  it.each([
    [{ id: "r1" }, "Marked reminder completed (id r1).", true],
    [{ id: "r1", completed: true }, "Marked reminder completed (id r1).", true],
    [{ id: "r1", completed: false }, "Marked reminder incomplete (id r1).", false],
  ])("complete_reminder %j", async (args, content, completed) => {
    answers.reminders_set_completed = () => null;
    expect(await run("complete_reminder", args)).toEqual({ content, remindersChanged: true });
    expect(sent("reminders_set_completed")).toEqual([{ id: "r1", completed }]);
  });

  it.each([
    [
      { id: "r1", dueIso: "", notes: "" },
      { id: "r1", due: "", notes: "" },
    ],
    [
      { id: "r1", title: "New", dueIso: "2026-03-01" },
      { id: "r1", title: "New", due: "2026-03-01" },
    ],
    [
      { id: "r1", title: "  ", notes: "n" },
      { id: "r1", notes: "n" },
    ],
  ])("update_reminder %j sends %j", async (args, command) => {
    answers.reminders_update = () => null;
    expect(await run("update_reminder", args)).toEqual({ content: "Updated reminder (id r1).", remindersChanged: true });
    expect(sent("reminders_update")).toEqual([command]);
  });

  it.each([
    ["update_reminder", { id: "r1" }, "Nothing to update — pass title, dueIso and/or notes."],
    ["update_reminder", { id: "r1", title: "", dueIso: 5 }, "Nothing to update — pass title, dueIso and/or notes."],
    ["complete_reminder", {}, "id is required"],
    ["add_reminder", { title: "  " }, "title is required"],
    ["delete_reminder", { id: " " }, "id is required"],
  ])("%s %j refuses with %s and sends nothing", async (name, args, content) => {
    expect(await run(name, args)).toEqual({ content, isError: true });
    expect(shell.calls).toEqual([]);
  });

  it("delete_reminder removes it; the store's refusal reaches the model as the tool's failure", async () => {
    answers.reminders_delete = () => null;
    expect(await run("delete_reminder", { id: "r1" })).toEqual({ content: "Deleted reminder (id r1).", remindersChanged: true });
    answers.reminders_delete = () => {
      throw "미리 알림 접근이 거부되었습니다.";
    };
    expect(await run("delete_reminder", { id: "r1" })).toEqual({
      content: 'Tool "delete_reminder" failed: 미리 알림 접근이 거부되었습니다.',
      isError: true,
    });
  });

  it("off the desktop, every personal-data tool fails with its client's refusal", async () => {
    shell.uninstall();
    expect(await run("list_reminders")).toEqual({
      content: 'Tool "list_reminders" failed: Task list (reminders) integration is only available in the Linux desktop app.',
      isError: true,
    });
    expect((await run("list_calendar_events")).content).toBe(
      'Tool "list_calendar_events" failed: Calendar integration is only available in the Linux desktop app.',
    );
    expect((await run("list_contacts")).content).toBe(
      'Tool "list_contacts" failed: Address book (contacts) integration is only available in the Linux desktop app.',
    );
  });
});

describe("the calendar tools", () => {
  const EVENT = { id: "e1", title: "Standup", startIso: "2026-03-01T09:00:00Z", endIso: "2026-03-01T09:15:00Z", allDay: false, calendarName: "Work" };

  it.each([
    [{ startIso: "2026-03-01T00:00:00Z" }, "startIso and endIso must be supplied together."],
    [{ endIso: "2026-03-01T00:00:00Z" }, "startIso and endIso must be supplied together."],
    [{ startIso: "2026-03-02T00:00:00Z", endIso: "2026-03-01T00:00:00Z" }, "The calendar range is invalid; endIso must be later than startIso."],
    [{ startIso: "2026-03-01T00:00:00Z", endIso: "2026-03-01T00:00:00Z" }, "The calendar range is invalid; endIso must be later than startIso."],
    [{ startIso: "soon", endIso: "2026-03-01T00:00:00Z" }, "The calendar range is invalid; endIso must be later than startIso."],
    [{ daysAhead: 0 }, "daysAhead must be a positive number."],
    [{ daysAhead: -3 }, "daysAhead must be a positive number."],
    [{ daysAhead: "7" }, "daysAhead must be a positive number."],
  ])("list_calendar_events %j refuses: %s", async (args, content) => {
    expect(await run("list_calendar_events", args)).toEqual({ content, isError: true });
    expect(shell.calls).toEqual([]);
  });

  it.each([
    [{}, 14],
    [{ daysAhead: 0.4 }, 1],
    [{ daysAhead: 6.6 }, 7],
    [{ daysAhead: 500 }, 366],
  ])("list_calendar_events %j asks for %s days", async (args, days) => {
    answers.calendar_upcoming = () => [EVENT];
    const r = await run("list_calendar_events", args);
    expect(r.content).toBe(`1 calendar event(s)\n${JSON.stringify([EVENT])}`);
    expect(sent("calendar_upcoming")).toEqual([{ days }]);
  });

  it("lists a range", async () => {
    answers.calendar_range = () => [];
    expect((await run("list_calendar_events", { startIso: "2026-03-01T00:00:00Z", endIso: "2026-03-02T00:00:00Z" })).content).toBe(
      "0 calendar event(s)\n[]",
    );
    expect(sent("calendar_range")).toEqual([{ start: "2026-03-01T00:00:00Z", end: "2026-03-02T00:00:00Z" }]);
  });

  it.each([
    [{ title: "T", startIso: "2026-03-01T10:00:00Z" }, "title, startIso and endIso are required."],
    [{ title: " ", startIso: "2026-03-01T10:00:00Z", endIso: "2026-03-01T11:00:00Z" }, "title, startIso and endIso are required."],
    [
      { title: "T", startIso: "2026-03-01T11:00:00Z", endIso: "2026-03-01T10:00:00Z" },
      "The event dates are invalid; endIso must be later than startIso.",
    ],
    [{ title: "T", startIso: "tomorrow", endIso: "2026-03-01T10:00:00Z" }, "The event dates are invalid; endIso must be later than startIso."],
  ])("create_calendar_event %j refuses: %s", async (args, content) => {
    expect(await run("create_calendar_event", args)).toEqual({ content, isError: true });
  });

  it("create_calendar_event trims its texts and leaves out the empty ones", async () => {
    answers.calendar_create = () => ({ id: "e7" });
    const r = await run("create_calendar_event", {
      title: " Review ",
      startIso: " 2026-03-01T10:00:00Z ",
      endIso: "2026-03-01T11:00:00Z",
      location: "  ",
      calendarName: " Work ",
    });
    expect(r).toEqual({ content: 'Created calendar event "Review" (id e7).', calendarChanged: true });
    expect(sent("calendar_create")).toEqual([
      { input: { title: "Review", startIso: "2026-03-01T10:00:00Z", endIso: "2026-03-01T11:00:00Z", allDay: false, calendarName: "Work" } },
    ]);
  });
});

describe("the contact tools", () => {
  const KIM = {
    id: "c1",
    fullName: "Minji Park",
    givenName: "Minji",
    familyName: "Park",
    middleName: "",
    organization: "Acme",
    jobTitle: "",
    birthday: "1990-03-04",
    phones: [{ label: "mobile", value: "010-1234-5678" }],
    emails: [{ label: "work", value: "minji.kim@example.com" }],
    addresses: [{ label: "home", value: "1 Main St" }],
    urls: [],
  };
  const LEE = { ...KIM, id: "c2", fullName: "Lee Jun", organization: "", phones: [{ label: "", value: "+82 2 555 0100" }], emails: [] };

  it.each([
    ["kim", ["c1"]],
    [" ACME ", ["c1"]],
    ["1234 5678", ["c1"]],
    ["555-0100", ["c2"]],
    ["nobody", []],
    ["", ["c1", "c2"]],
  ])("list_contacts %j finds %j", async (query, ids) => {
    answers.contacts_list = () => [KIM, LEE];
    const r = await run("list_contacts", { query });
    expect(r.content.split("\n")[0]).toBe(`${ids.length} contact(s)`);
    expect((rows(r.content) as Array<{ id: string }>).map((c) => c.id)).toEqual(ids);
  });

  it("lists the list's fields of a contact", async () => {
    answers.contacts_list = () => [KIM];
    expect(rows((await run("list_contacts")).content)).toEqual([
      { id: "c1", displayName: "Minji Park", organization: "Acme", phones: KIM.phones, emails: KIM.emails },
    ]);
  });

  it("update_contact replaces the given lists by their non-blank rows, keeping every other field", async () => {
    answers.contacts_get = () => KIM;
    answers.contacts_update = (a) => ({ ...KIM, ...JSON.parse(a.payload as string) });
    const r = await run("update_contact", {
      id: "c1",
      jobTitle: " Lead ",
      phones: [{ label: " work ", value: " 02-555-0199 " }, { value: "   " }, { label: "x" }],
    });
    expect(r).toEqual({ content: 'Updated contact "Minji Park".', contactsChanged: true });
    expect(JSON.parse((sent("contacts_update")[0] as { payload: string }).payload)).toEqual({
      givenName: "Minji",
      familyName: "Park",
      middleName: "",
      organization: "Acme",
      jobTitle: "Lead",
      birthday: "1990-03-04",
      phones: [{ label: "work", value: "02-555-0199" }],
      emails: KIM.emails,
      addresses: KIM.addresses,
      urls: [],
    });
  });

  it.each([
    [{ id: "c1", phones: "010-1234-5678" }, "phones must be an array of {label?, value} rows."],
    [{ id: "c1", emails: ["a@b.c"] }, "emails must be an array of {label?, value} rows."],
    [{ id: "c1" }, "Nothing to update."],
    [{ id: "c1", givenName: 3 }, "Nothing to update."],
    [{ givenName: "A" }, "id is required"],
  ])("update_contact %j refuses: %s", async (args, content) => {
    expect(await run("update_contact", args)).toEqual({ content, isError: true });
    expect(shell.calls).toEqual([]);
  });

  it("get_contact answers every editable field; delete_contact reports the change", async () => {
    answers.contacts_get = () => KIM;
    answers.contacts_delete = () => null;
    expect(JSON.parse((await run("get_contact", { id: "c1" })).content)).toMatchObject({
      id: "c1",
      displayName: "Minji Park",
      addresses: KIM.addresses,
    });
    expect(await run("delete_contact", { id: "c1" })).toEqual({ content: "Deleted contact (id c1).", contactsChanged: true });
  });
});

describe("the Sticky Note tools", () => {
  function fakeSticky() {
    const items: StickyNoteItem[] = [{ id: "s1", text: "Ship it", selected: true }];
    return {
      items,
      list: () => items.map((i) => ({ ...i })),
      create: (text: string) => {
        const item = { id: `s${items.length + 1}`, text, selected: true };
        items.push(item);
        return { ...item };
      },
      update: (id: string, fields: { text?: string; selected?: boolean }) => {
        const item = items.find((i) => i.id === id);
        if (!item) return null;
        Object.assign(item, fields);
        return { ...item };
      },
      remove: (id: string) => {
        const at = items.findIndex((i) => i.id === id);
        if (at < 0) return false;
        items.splice(at, 1);
        return true;
      },
    };
  }

  it.each([
    ["list_sticky_note_items", {}],
    ["create_sticky_note_item", { text: "x" }],
    ["update_sticky_note_item", { id: "s1", text: "x" }],
    ["delete_sticky_note_item", { id: "s1" }],
  ])("%s without the capability is unavailable", async (name, args) => {
    expect(await run(name, args)).toEqual({ content: "Sticky Note management is unavailable in this Orvane surface.", isError: true });
  });

  it("lists, creates, updates and deletes through the capability", async () => {
    const stickyNote = fakeSticky();
    const ctx = { stickyNote };
    expect((await run("list_sticky_note_items", {}, ctx)).content).toBe('1 Sticky Note item(s)\n[{"id":"s1","text":"Ship it","selected":true}]');
    expect((await run("create_sticky_note_item", { text: "  Call Ana ", selected: false }, ctx)).content).toBe(
      'Created Sticky Note item "Call Ana" (id s2).',
    );
    expect(stickyNote.items[1]).toEqual({ id: "s2", text: "Call Ana", selected: false });
    expect((await run("update_sticky_note_item", { id: "s2", text: " Call Ana today " }, ctx)).content).toBe(
      'Updated Sticky Note item "Call Ana today".',
    );
    expect((await run("delete_sticky_note_item", { id: "s1" }, ctx)).content).toBe("Deleted Sticky Note item (id s1).");
    expect(stickyNote.items.map((i) => i.id)).toEqual(["s2"]);
  });

  it.each([
    ["update_sticky_note_item", { id: "s1", text: "   " }, "text cannot be empty"],
    ["update_sticky_note_item", { id: "s1" }, "Nothing to update."],
    ["update_sticky_note_item", { id: "s9", selected: false }, 'No Sticky Note item found with id "s9".'],
    ["delete_sticky_note_item", { id: "s9" }, 'No Sticky Note item found with id "s9".'],
    ["create_sticky_note_item", { text: " " }, "text is required"],
  ])("%s %j refuses: %s", async (name, args, content) => {
    const stickyNote = fakeSticky();
    expect(await run(name, args, { stickyNote })).toEqual({ content, isError: true });
    expect(stickyNote.items).toEqual([{ id: "s1", text: "Ship it", selected: true }]);
  });
});

describe("the object tools", () => {
  it("need the object API's root, run there, and pass invoke_object_action's effects on", async () => {
    const seen: string[] = [];
    const off = registerTool({
      name: "invoke_object_action",
      description: "",
      parameters: { type: "object", properties: {} },
      run: async (root) => {
        seen.push(root);
        return { text: "Invoked", error: false, ontologyChanged: true, wrote: ["P-9.md"], remindersChanged: true };
      },
    });
    try {
      const args = { objectType: "Pump", action: "register" };
      expect(await run("invoke_object_action", args)).toEqual({
        content: "Object API is unavailable here (no analyzed ontology / not the main workspace).",
        isError: true,
      });
      expect(await run("invoke_object_action", args, { objectsRoot: "/main" })).toEqual({
        content: "Invoked",
        ontologyChanged: true,
        wrote: ["P-9.md"],
        remindersChanged: true,
      });
      expect(seen).toEqual(["/main"]);
    } finally {
      off();
    }
  });
});

it("select_workspace is never run", async () => {
  expect(await run("select_workspace", { workspaceId: "w", folderRoot: "/w", confidence: "high", reason: "r" })).toEqual({
    content: 'Unknown tool "select_workspace".',
    isError: true,
  });
});

it("a change refreshes every query of its kind of data", () => {
  const queryClient = new QueryClient();
  const spy = vi.spyOn(queryClient, "invalidateQueries");
  const host = { queryClient, root: "/w", mainRoot: "/w" };
  applyToolEffects("add_reminder", { remindersChanged: true }, host);
  applyToolEffects("create_calendar_event", { calendarChanged: true }, host);
  applyToolEffects("update_contact", { contactsChanged: true }, host);
  expect(spy.mock.calls.map((c) => c[0]?.queryKey)).toEqual([["reminders"], ["calendar"], ["contacts"]]);
});
