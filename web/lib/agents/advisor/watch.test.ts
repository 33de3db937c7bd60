// The advisor's watcher of reminders and contacts: the signatures, the differences between two
// lists, and the watcher over a stand-in desktop (first list remembered, each change recorded as a
// pending change of the root, nothing read without consent or while switched off, a failed read
// changing nothing).
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import type { Reminder } from "@/lib/reminders";
import { readPendingChanges } from "@/lib/workspace";

import { contactSignature, diffWatched, forgetWatched, reminderSignature, startAdvisorWatch, type SignedContact, type WatchSource, type WatchedItem } from "./watch";

const ROOT = "/ws/main";
const flush = () => new Promise((r) => setTimeout(r, 0));

const item = (id: string, signature: string, title = id): WatchedItem => ({ id, title, signature });

describe("signatures", () => {
  it("a reminder's: title, due, priority, notes, completed", () => {
    expect(reminderSignature({ id: "r", title: "Call", completed: false })).toBe("Call||||0");
    expect(reminderSignature({ id: "r", title: "Call", completed: true, dueIso: "2026-12-18T09:00:00Z", priority: 1, notes: "ask" })).toBe(
      "Call|2026-12-18T09:00:00Z|1|ask|1",
    );
  });
  it("a contact's: name, organisation, job title, phones, e-mails, birthday", () => {
    const c: SignedContact = {
      id: "c",
      displayName: "Kim",
      organization: "Acme",
      phones: [{ value: "010" }, { value: "02" }],
      emails: [{ value: "k@a.example" }],
      birthday: "--03-15",
    };
    expect(contactSignature(c)).toBe("Kim|Acme||010,02|k@a.example|--03-15");
  });
});

describe("differences between two lists", () => {
  const cases: Array<[string, WatchedItem[], WatchedItem[], string[]]> = [
    ["same list", [item("a", "1")], [item("a", "1")], []],
    ["a new id", [item("a", "1")], [item("a", "1"), item("b", "1")], ["create b b"]],
    ["a changed signature", [item("a", "1")], [item("a", "2")], ["update a a"]],
    ["an id gone keeps its last title", [item("a", "1", "Old title"), item("b", "1")], [item("b", "1")], ["delete a Old title"]],
    ["a title change alone is an update", [item("a", "T|x", "T")], [item("a", "U|x", "U")], ["update a U"]],
    ["all three at once", [item("a", "1"), item("b", "1")], [item("b", "2"), item("c", "1")], ["update b b", "create c c", "delete a a"]],
  ];
  it.each(cases)("%s", (_, before, after, want) => {
    expect(diffWatched(before, after).map((c) => `${c.op} ${c.id} ${c.title}`)).toEqual(want);
  });
});

/** A desktop of lists and contacts the test changes, with the change signals it sends. */
function standIn() {
  const lists: Record<string, Reminder[]> = { Errands: [], Other: [] };
  let contacts: SignedContact[] = [];
  let remindersChanged: () => void = () => {};
  let contactsChanged: () => void = () => {};
  const state = { enabled: true, consent: { reminder: true, contact: true }, failing: false, reads: 0, linked: ["Errands"] };
  const source: WatchSource = {
    enabled: () => state.enabled,
    lists: () => state.linked,
    access: async () => state.consent,
    fetchList: async (name) => {
      state.reads += 1;
      if (state.failing) throw new Error("store unavailable");
      return (lists[name] ?? []).map((r) => ({ ...r, listName: name }));
    },
    fetchContacts: async () => {
      state.reads += 1;
      if (state.failing) throw new Error("store unavailable");
      return contacts;
    },
    onRemindersChanged: (cb) => {
      remindersChanged = cb;
      return () => (remindersChanged = () => {});
    },
    onContactsChanged: (cb) => {
      contactsChanged = cb;
      return () => (contactsChanged = () => {});
    },
  };
  return {
    source,
    state,
    lists,
    setContacts: (c: SignedContact[]) => (contacts = c),
    reminders: async () => {
      remindersChanged();
      await flush();
    },
    contacts: async () => {
      contactsChanged();
      await flush();
    },
  };
}

const pending = () => readPendingChanges(ROOT).map((c) => `${c.kind} ${c.op} ${c.id} ${c.title}`);
const reminder = (id: string, title: string, extra: Partial<Reminder> = {}): Reminder => ({ id, title, completed: false, ...extra });
const kim = (phones: string[]): SignedContact => ({ id: "c1", displayName: "Kim", phones: phones.map((value) => ({ value })), emails: [] });

describe("the watcher on the desktop", () => {
  let stop: () => void = () => {};
  beforeEach(() => {
    localStorage.clear();
    forgetWatched();
  });
  afterEach(() => stop());

  it("remembers the first lists, then records creations, updates and deletions of the linked lists as pending changes", async () => {
    const d = standIn();
    d.lists.Errands = [reminder("r1", "Dentist"), reminder("r2", "Bank")];
    d.lists.Other = [reminder("o1", "Not linked")];
    d.setContacts([kim(["010"])]);
    stop = startAdvisorWatch(ROOT, d.source, true);
    await flush();
    expect(pending()).toEqual([]);

    d.lists.Errands = [reminder("r1", "Dentist", { dueIso: "2026-12-20T09:00:00Z" }), reminder("r3", "Post")];
    d.lists.Other = [];
    await d.reminders();
    // newest first: the deletion was recorded last
    expect(pending()).toEqual(["reminder delete r2 Bank", "reminder create r3 Post", "reminder update r1 Dentist"]);

    d.lists.Errands = [reminder("r1", "Dentist", { dueIso: "2026-12-20T09:00:00Z", completed: true }), reminder("r3", "Post")];
    d.setContacts([kim(["010", "02-123"])]);
    await d.reminders();
    await d.contacts();
    expect(pending().slice(0, 2)).toEqual(["contact update c1 Kim", "reminder update r1 Dentist"]);
    expect(readPendingChanges(ROOT)[0]).toEqual({ kind: "contact", op: "update", root: ROOT, id: "c1", title: "Kim" });
  });

  it("reads nothing without consent, forgets while switched off, and a failed read or another set of lists records nothing", async () => {
    const d = standIn();
    d.state.consent = { reminder: false, contact: false };
    d.lists.Errands = [reminder("r1", "Dentist")];
    stop = startAdvisorWatch(ROOT, d.source, true);
    await flush();
    expect(d.state.reads).toBe(0);

    d.state.consent = { reminder: true, contact: true };
    await d.reminders(); // the first list seen: [r1]
    d.state.enabled = false;
    await d.reminders();
    d.lists.Errands = [reminder("r2", "Bank")];
    d.state.enabled = true;
    await d.reminders(); // [r2] is remembered afresh, not a deletion and a creation
    expect(pending()).toEqual([]);

    d.state.failing = true;
    await d.reminders();
    d.state.failing = false;
    await d.reminders(); // the failed read left the baseline as it was
    d.state.linked = ["Errands", "Other"];
    d.lists.Other = [reminder("o1", "Newly linked")];
    await d.reminders(); // another set of lists is only remembered
    expect(pending()).toEqual([]);
    d.lists.Other = [];
    await d.reminders();
    expect(pending()).toEqual(["reminder delete o1 Newly linked"]);
  });

  it("does nothing off the desktop", async () => {
    const d = standIn();
    stop = startAdvisorWatch(ROOT, d.source, false);
    await d.reminders();
    expect(d.state.reads).toBe(0);
  });
});
