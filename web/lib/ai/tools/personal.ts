// The reminder, calendar and contact tools over the desktop's task lists, calendars and address
// books (the clients of each), and the Sticky Note tools over the host's `stickyNote` capability.
// A client's failure (off the desktop, access refused, the store's own error) is thrown on to the
// executor, which answers it as "Tool "<name>" failed: <message>".
import { calendarClient } from "@/lib/calendar";
import { contactsClient, EDITABLE_LIST_FIELDS, EDITABLE_TEXT_FIELDS, editableForm, type Contact, type LabeledValue } from "@/lib/contacts";
import { remindersClient, remindersOfLists, type Reminder, type ReminderPriority } from "@/lib/reminders";

import { type Args, count, fail, flag, isText, LIST_CAP, ok, text, trimmed } from "./args";
import { TOOL_GROUPS } from "./catalogue";
import type { AssistantToolResult, ToolContext } from "./types";

export const NO_STICKY_NOTE = "Sticky Note management is unavailable in this Orvane surface.";
export const DAYS_AHEAD_DEFAULT = 14;
export const DAYS_AHEAD_MAX = 366;

const PERSONAL: ReadonlySet<string> = new Set(TOOL_GROUPS.personal);
const STICKY: ReadonlySet<string> = new Set(TOOL_GROUPS.sticky);
const PRIORITIES: ReadonlySet<string> = new Set(["low", "medium", "high"]);

const listed = (items: readonly unknown[]): string => JSON.stringify(items.slice(0, LIST_CAP));

function reminderEntry(r: Reminder) {
  return {
    id: r.id,
    title: r.title,
    completed: r.completed,
    ...(r.dueIso !== undefined ? { dueIso: r.dueIso } : {}),
    ...(r.priority !== undefined ? { priority: r.priority } : {}),
    ...(r.notes !== undefined ? { notes: r.notes } : {}),
    ...(r.listName !== undefined ? { listName: r.listName } : {}),
  };
}

/** The workspace's reminder lists as the context gives them: its groups, else its single list name. */
function workspaceLists(ctx: ToolContext): string[] {
  const groups = [...new Set((ctx.todoGroups ?? []).map((g) => (typeof g === "string" ? g.trim() : "")).filter(Boolean))];
  if (groups.length > 0) return groups;
  const single = typeof ctx.todoListName === "string" ? ctx.todoListName.trim() : "";
  return single ? [single] : [];
}

const parsesAsDate = (s: string): number | null => {
  const t = Date.parse(s);
  return Number.isFinite(t) ? t : null;
};

/** Whether a contact matches the lower-cased query `q`. */
export function contactMatches(c: Contact, q: string): boolean {
  if (q === "") return true;
  const joined = [c.displayName, c.organization ?? "", c.jobTitle ?? "", ...c.emails.map((e) => e.value)].join("\n").toLowerCase();
  if (joined.includes(q)) return true;
  const digits = q.replace(/\D/g, "");
  return digits !== "" && c.phones.some((p) => p.value.replace(/\D/g, "").includes(digits));
}

/** A list argument of update_contact: its rows with a non-empty trimmed value; null when not an array of objects. */
function contactRows(value: unknown): LabeledValue[] | null {
  if (!Array.isArray(value)) return null;
  if (!value.every((r) => r !== null && typeof r === "object" && !Array.isArray(r))) return null;
  return (value as Array<Record<string, unknown>>)
    .map((r) => ({ label: typeof r.label === "string" ? r.label.trim() : "", value: typeof r.value === "string" ? r.value.trim() : "" }))
    .filter((r) => r.value !== "");
}

async function runPersonal(name: string, args: Args, ctx: ToolContext): Promise<AssistantToolResult> {
  switch (name) {
    case "list_reminders": {
      const listName = trimmed(args, "listName");
      let rows: Reminder[];
      let description: string;
      if (listName !== "") {
        rows = await remindersClient.fetchByList(listName);
        description = `in "${listName}"`;
      } else {
        const lists = workspaceLists(ctx);
        const all = await remindersClient.fetchIncomplete();
        rows = lists.length > 0 ? remindersOfLists(all, lists) : all;
        description = lists.length > 0 ? "incomplete (this workspace)" : "incomplete (all lists)";
      }
      return ok(`${rows.length} reminders ${description}\n${listed(rows.map(reminderEntry))}`);
    }
    case "add_reminder": {
      const title = trimmed(args, "title");
      if (title === "") return fail("title is required");
      const list = trimmed(args, "listName") || (typeof ctx.todoListName === "string" ? ctx.todoListName.trim() : "");
      const dueIso = trimmed(args, "dueIso");
      const notes = trimmed(args, "notes");
      const raw = trimmed(args, "priority");
      const priority = PRIORITIES.has(raw) ? (raw as ReminderPriority) : undefined;
      const id = await remindersClient.create({
        listName: list,
        title,
        ...(dueIso !== "" ? { dueIso } : {}),
        ...(priority ? { priority } : {}),
        ...(notes !== "" ? { notes } : {}),
      });
      const parts = [
        `Created reminder "${title}"`,
        list !== "" ? ` in "${list}"` : "",
        dueIso !== "" ? ` due ${dueIso}` : "",
        priority ? ` (${priority} priority)` : "",
        notes !== "" ? " with a note" : "",
        ` (id ${id}).`,
      ];
      return ok(parts.join(""), { remindersChanged: true });
    }
    case "complete_reminder": {
      const id = trimmed(args, "id");
      if (id === "") return fail("id is required");
      const completed = flag(args, "completed") !== false;
      await remindersClient.setCompleted(id, completed);
      return ok(`Marked reminder ${completed ? "completed" : "incomplete"} (id ${id}).`, { remindersChanged: true });
    }
    case "update_reminder": {
      const id = trimmed(args, "id");
      if (id === "") return fail("id is required");
      const title = trimmed(args, "title");
      const changes = {
        ...(title !== "" ? { title } : {}),
        ...(isText(args, "dueIso") ? { dueIso: trimmed(args, "dueIso") } : {}),
        ...(isText(args, "notes") ? { notes: text(args, "notes") } : {}),
      };
      if (Object.keys(changes).length === 0) return fail("Nothing to update — pass title, dueIso and/or notes.");
      await remindersClient.update(id, changes);
      return ok(`Updated reminder (id ${id}).`, { remindersChanged: true });
    }
    case "delete_reminder": {
      const id = trimmed(args, "id");
      if (id === "") return fail("id is required");
      await remindersClient.remove(id);
      return ok(`Deleted reminder (id ${id}).`, { remindersChanged: true });
    }
    case "list_calendar_events": {
      const startIso = trimmed(args, "startIso");
      const endIso = trimmed(args, "endIso");
      let events;
      if (startIso !== "" || endIso !== "") {
        if (startIso === "" || endIso === "") return fail("startIso and endIso must be supplied together.");
        const start = parsesAsDate(startIso);
        const end = parsesAsDate(endIso);
        if (start === null || end === null || end <= start) return fail("The calendar range is invalid; endIso must be later than startIso.");
        events = await calendarClient.range(startIso, endIso);
      } else {
        let days = DAYS_AHEAD_DEFAULT;
        if (args.daysAhead !== undefined && args.daysAhead !== null) {
          const n = count(args, "daysAhead");
          if (n === undefined || n <= 0) return fail("daysAhead must be a positive number.");
          days = Math.min(DAYS_AHEAD_MAX, Math.max(1, Math.round(n)));
        }
        events = await calendarClient.upcoming(days);
      }
      return ok(`${events.length} calendar event(s)\n${listed(events)}`);
    }
    case "create_calendar_event": {
      const title = trimmed(args, "title");
      const startIso = trimmed(args, "startIso");
      const endIso = trimmed(args, "endIso");
      if (title === "" || startIso === "" || endIso === "") return fail("title, startIso and endIso are required.");
      const start = parsesAsDate(startIso);
      const end = parsesAsDate(endIso);
      if (start === null || end === null || end <= start) return fail("The event dates are invalid; endIso must be later than startIso.");
      const optional: Record<string, string> = {};
      for (const key of ["calendarName", "location", "notes"] as const) if (trimmed(args, key) !== "") optional[key] = trimmed(args, key);
      const id = await calendarClient.create({ title, startIso, endIso, allDay: flag(args, "allDay") === true, ...optional });
      return ok(`Created calendar event "${title}" (id ${id}).`, { calendarChanged: true });
    }
    case "list_contacts": {
      const q = trimmed(args, "query").toLowerCase();
      const found = (await contactsClient.list()).filter((c) => contactMatches(c, q));
      return ok(`${found.length} contact(s)\n${listed(found)}`);
    }
    case "get_contact": {
      const id = trimmed(args, "id");
      if (id === "") return fail("id is required");
      return ok(JSON.stringify(await contactsClient.get(id)));
    }
    case "update_contact": {
      const id = trimmed(args, "id");
      if (id === "") return fail("id is required");
      const lists: Partial<Record<(typeof EDITABLE_LIST_FIELDS)[number], LabeledValue[]>> = {};
      for (const field of EDITABLE_LIST_FIELDS) {
        if (args[field] === undefined) continue;
        const rows = contactRows(args[field]);
        if (rows === null) return fail(`${field} must be an array of {label?, value} rows.`);
        lists[field] = rows;
      }
      const texts = EDITABLE_TEXT_FIELDS.filter((f) => isText(args, f));
      if (texts.length === 0 && Object.keys(lists).length === 0) return fail("Nothing to update.");
      const form = editableForm(await contactsClient.get(id));
      for (const field of texts) form[field] = trimmed(args, field);
      Object.assign(form, lists);
      const saved = await contactsClient.update(id, form);
      return ok(`Updated contact "${saved.displayName || id}".`, { contactsChanged: true });
    }
    case "delete_contact": {
      const id = trimmed(args, "id");
      if (id === "") return fail("id is required");
      await contactsClient.remove(id);
      return ok(`Deleted contact (id ${id}).`, { contactsChanged: true });
    }
  }
  return fail(`Unknown tool "${name}".`);
}

let providedSticky: ToolContext["stickyNote"] | null = null;

/** Gives the Sticky Note tools the device's sticky note (a caller's own context still wins); answers the withdrawal. */
export function provideStickyNote(host: NonNullable<ToolContext["stickyNote"]>): () => void {
  providedSticky = host;
  return () => {
    if (providedSticky === host) providedSticky = null;
  };
}

async function runSticky(name: string, args: Args, ctx: ToolContext): Promise<AssistantToolResult> {
  const sticky = ctx.stickyNote ?? providedSticky;
  if (!sticky) return fail(NO_STICKY_NOTE);
  const missing = (id: string) => fail(`No Sticky Note item found with id "${id}".`);
  switch (name) {
    case "list_sticky_note_items": {
      const items = (await sticky.list()).map((i) => ({ id: i.id, text: i.text, selected: i.selected }));
      return ok(`${items.length} Sticky Note item(s)\n${listed(items)}`);
    }
    case "create_sticky_note_item": {
      const body = trimmed(args, "text");
      if (body === "") return fail("text is required");
      const item = await sticky.create(body);
      if (flag(args, "selected") === false) await sticky.update(item.id, { selected: false });
      return ok(`Created Sticky Note item "${body}" (id ${item.id}).`);
    }
    case "update_sticky_note_item": {
      const id = trimmed(args, "id");
      if (id === "") return fail("id is required");
      const fields: { text?: string; selected?: boolean } = {};
      if (isText(args, "text")) {
        const body = trimmed(args, "text");
        if (body === "") return fail("text cannot be empty");
        fields.text = body;
      }
      const selected = flag(args, "selected");
      if (selected !== undefined) fields.selected = selected;
      if (Object.keys(fields).length === 0) return fail("Nothing to update.");
      const item = await sticky.update(id, fields);
      return item ? ok(`Updated Sticky Note item "${item.text}".`) : missing(id);
    }
    case "delete_sticky_note_item": {
      const id = trimmed(args, "id");
      if (id === "") return fail("id is required");
      return (await sticky.remove(id)) ? ok(`Deleted Sticky Note item (id ${id}).`) : missing(id);
    }
  }
  return fail(`Unknown tool "${name}".`);
}

/** Runs a reminder, calendar, contact or Sticky Note tool; null for any other tool. */
export async function runPersonalTool(name: string, args: Args, ctx: ToolContext): Promise<AssistantToolResult | null> {
  if (PERSONAL.has(name)) return runPersonal(name, args, ctx);
  if (STICKY.has(name)) return runSticky(name, args, ctx);
  return null;
}
