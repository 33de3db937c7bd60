import { describe, expect, it, vi } from "vitest";

import type { Reminder } from "./client";
import { checklistLines, noteListName, syncNote, type NoteBlock } from "./sync";

function fakeClient(reminders: Reminder[]) {
  return {
    fetchByList: vi.fn(async () => reminders),
    create: vi.fn(async () => "new"),
    setCompleted: vi.fn(async () => {}),
  };
}

const item = (text: string, checked = false, children: NoteBlock[] = []): NoteBlock => ({
  type: "checkListItem",
  props: { checked },
  content: [{ type: "text", text }],
  children,
});

describe("note checklist sync", () => {
  it("reads checklist lines of every bullet form", () => {
    const md = "- [ ] a\n  * [x]  b   c\n+ [X] d\n1. [ ] e\n2) [ ]\n- [] f\n-[ ] g\ntext [ ] h";
    expect(checklistLines(md)).toEqual([
      { index: 0, text: "a", checked: false },
      { index: 1, text: "b c", checked: true },
      { index: 2, text: "d", checked: true },
      { index: 3, text: "e", checked: false },
    ]);
  });

  it("creates the new line's reminder and completes the checked line's", async () => {
    const client = fakeClient([{ id: "r1", title: "Pay  rent", completed: false }]);
    const out = await syncNote(client, { listName: "Home", markdownBody: "- [ ] Buy milk\n- [x] Pay rent\n", blocks: [] });
    expect(out.summary).toEqual({ created: 1, completedInReminders: 1, checkedInNote: 0 });
    expect(client.create).toHaveBeenCalledWith({ listName: "Home", title: "Buy milk" });
    expect(client.setCompleted).toHaveBeenCalledWith("r1", true);
    expect(out.markdownBody).toBeNull();
  });

  it("checks the line and its block when the reminder was completed elsewhere", async () => {
    const client = fakeClient([
      { id: "open", title: "Call", completed: false },
      { id: "done", title: "Call", completed: true },
    ]);
    const blocks = [item("Call"), item("Other", false, [item("Call")])];
    const out = await syncNote(client, { listName: "L", markdownBody: "# T\n  - [ ] Call\n- [ ] Call\n", blocks });
    // Each unchecked line takes an open reminder first: the second line gets the completed one.
    expect(out.summary).toEqual({ created: 0, completedInReminders: 0, checkedInNote: 1 });
    expect(out.markdownBody).toBe("# T\n  - [ ] Call\n- [x] Call\n");
    expect(out.blocks?.[0].props?.checked).toBe(true);
    expect(out.blocks?.[1].children?.[0].props?.checked).toBe(false);
    expect(client.create).not.toHaveBeenCalled();
  });

  it("ignores a checked line without a reminder", async () => {
    const client = fakeClient([]);
    expect((await syncNote(client, { listName: "L", markdownBody: "- [x] gone" })).summary).toEqual({ created: 0, completedInReminders: 0, checkedInNote: 0 });
  });

  it.each([
    ["Plan", "a/b.md", "Plan"],
    [" ", "a/My note.md", "My note"],
    [undefined, "a/.md", "ORVANE"],
  ])("names the list of title %j at %s", (title, path, name) => expect(noteListName(title, path)).toBe(name));
});
