import { describe, expect, it } from "vitest";

import {
  findTopic,
  linksOfCreated,
  subtreeReminderIds,
  subtreeReminderItems,
  type Topic,
  withImportedReminders,
  withoutReminderRefs,
  withReminderLinks,
} from "@/lib/mindmap";

const rem = (id: string) => ({ kind: "reminder" as const, id, title: id });
const note = { kind: "note" as const, root: "/w", relPath: "a.md" };
const tree: Topic = {
  id: "root",
  title: "Trip",
  children: [
    {
      id: "a",
      title: "[] Book hotel",
      note: "  near the station \n",
      dueDate: "2026-12-20",
      children: [
        { id: "a1", title: "   ", children: [] },
        { id: "a2", title: "Pay deposit", refs: [rem("r-dep"), note], children: [{ id: "a21", title: "[x] Ask for receipt", children: [] }] },
      ],
    },
    { id: "b", title: "Pack", refs: [rem("r-pack")], children: [] },
  ],
};

describe("reminders of a subtree", () => {
  it("makes an item of every unlinked topic with a label, and reads the ids linked", () => {
    expect(subtreeReminderItems(tree, "a")).toEqual([
      { topicId: "a", title: "Book hotel", dueIso: "2026-12-20", notes: "near the station" },
      { topicId: "a21", title: "Ask for receipt" },
    ]);
    expect(subtreeReminderItems(tree, "root").map((i) => i.topicId)).toEqual(["root", "a", "a21"]);
    expect(subtreeReminderItems(tree, "nope")).toEqual([]);
    expect(subtreeReminderIds(tree, "root")).toEqual(["r-dep", "r-pack"]);
    expect(subtreeReminderIds(tree, "a")).toEqual(["r-dep"]);
  });

  it("links what was made once, passing over topics gone meanwhile; unmatched made ones count as failed", () => {
    const items = subtreeReminderItems(tree, "a");
    const answer = linksOfCreated(items, { created: [{ key: "a", id: "n1" }, { key: "elsewhere", id: "n2" }], failed: [{ key: "a21", message: "no" }] }, "Trip");
    expect(answer).toEqual({ links: [{ topicId: "a", ref: { kind: "reminder", id: "n1", listName: "Trip", title: "Book hotel" } }], failed: 2 });
    const linked = withReminderLinks(tree, [...answer.links, ...answer.links, { topicId: "gone", ref: rem("x") }]);
    expect(findTopic(linked, "a")!.refs).toEqual([{ kind: "reminder", id: "n1", listName: "Trip", title: "Book hotel" }]);
    // retrying builds the items again: the linked topic is left out
    expect(subtreeReminderItems(linked, "a").map((i) => i.topicId)).toEqual(["a21"]);
  });

  it("imports picked reminders as children: blank titles, ones linked in the subtree and repeats are left out", () => {
    const { root, added } = withImportedReminders(
      tree,
      "a",
      [
        { id: "r1", title: " Call agent ", listName: "Trip", dueIso: "2026-12-18T09:00:00Z", notes: " ask about parking " },
        { id: "r2", title: "   " },
        { id: "r-dep", title: "Pay deposit" },
        { id: "r1", title: "Call agent" },
        { id: "r-pack", title: "Pack" },
      ],
      "2026-12-17T00:00:00Z",
    );
    const children = findTopic(root, "a")!.children;
    expect(added).toHaveLength(2);
    expect(children.slice(2).map((c) => ({ id: c.id, title: c.title, dueDate: c.dueDate, note: c.note, refs: c.refs }))).toEqual([
      { id: added[0], title: "Call agent", dueDate: "2026-12-18T09:00:00Z", note: "ask about parking", refs: [{ kind: "reminder", id: "r1", listName: "Trip", title: "Call agent" }] },
      // linked elsewhere in the map, not in this subtree: imported
      { id: added[1], title: "Pack", dueDate: undefined, note: undefined, refs: [{ kind: "reminder", id: "r-pack", title: "Pack" }] },
    ]);
  });

  it("disconnects a topic's reminders and keeps its other links", () => {
    expect(withoutReminderRefs(findTopic(tree, "a2")!)).toEqual({ refs: [note] });
    expect(withoutReminderRefs(findTopic(tree, "b")!)).toEqual({ refs: undefined });
    expect(withoutReminderRefs(findTopic(tree, "a")!)).toBeNull();
  });
});
