import { act } from "react";
import { describe, expect, it, vi } from "vitest";

import { reactRoot } from "@/components/testing";
import { type MindmapDocument, packXmind, TOPIC_ICON_IDS, type Topic, unpackXmind } from "@/lib/mindmap";

import { TOPIC_ICONS } from "./icons";
import { MindmapEditor } from "./MindmapEditor";
import type { MindmapEditorProps } from "./types";

const view = reactRoot();

const sheet = (id: string, title: string, rootTitle: string, children: string[] = []) => ({
  id,
  title,
  structure: "logic-right" as const,
  root: { id: `${id}-root`, title: rootTitle, children: children.map((c) => ({ id: c, title: c, children: [] })) },
  relationships: [],
  extra: {},
});
const DOC: MindmapDocument = {
  sheets: [sheet("s1", "Plan", "Centre", ["a", "b"]), sheet("s2", "Ideas", "Other"), sheet("s3", "Later", "Third")],
  activeSheetId: "s1",
};

const pause = () => act(async () => new Promise((r) => setTimeout(r, 50)));

/** Waits until the file has been read (unpacking takes a few turns of the event loop). */
async function opened() {
  for (let i = 0; i < 100 && !view.host.querySelector(".orv-mm__stage, [role=alert]"); i++)
    await act(async () => new Promise((r) => setTimeout(r, 10)));
}

async function render(doc: MindmapDocument, extra: Partial<MindmapEditorProps> = {}) {
  const base64 = await packXmind(doc);
  const saves: { base64: string; sheet: { id: string; title: string } }[] = [];
  const onSaveBinary = vi.fn(async (b: string, s: { id: string; title: string }) => void saves.push({ base64: b, sheet: s }));
  const onActiveSheetChange = vi.fn();
  const props: MindmapEditorProps = { base64, editable: true, onSaveBinary, onActiveSheetChange, ...extra };
  const show = (p: Partial<MindmapEditorProps> = {}) => view.render(<MindmapEditor {...props} {...p} />);
  await show();
  await opened();
  const saved = async () => (await unpackXmind(saves[saves.length - 1].base64)).doc;
  // each change is packed before it is handed over: wait for the next save to arrive
  let seen = 0;
  const settle = async () => {
    for (let i = 0; i < 200 && saves.length === seen; i++) await act(async () => new Promise((r) => setTimeout(r, 5)));
    seen = saves.length;
  };
  return { saves, saved, settle, show, onActiveSheetChange, base64 };
}

const $ = (s: string) => view.host.querySelector<HTMLElement>(s)!;
const stage = () => $(".orv-mm__stage");
const key = (k: string, init: KeyboardEventInit = {}) =>
  act(async () => void stage().dispatchEvent(new KeyboardEvent("keydown", { key: k, bubbles: true, cancelable: true, ...init })));
const fieldKey = (k: string) =>
  act(async () => void $("textarea.orv-mm__field").dispatchEvent(new KeyboardEvent("keydown", { key: k, bubbles: true, cancelable: true })));
const press = (id: string) =>
  act(async () => void $(`[data-topic-id="${id}"]`).dispatchEvent(new MouseEvent("pointerdown", { bubbles: true, button: 0 })));
const click = (el: Element) => act(async () => void (el as HTMLElement).click());
const byText = (sel: string, text: string) => [...view.host.querySelectorAll(sel)].find((b) => b.textContent?.includes(text))!;

describe("mind-map editor", () => {
  it("draws every one of the topic icons", () => {
    expect(TOPIC_ICON_IDS.filter((id) => typeof TOPIC_ICONS[id] !== "function")).toEqual([]);
  });

  it("adds, names and deletes topics from the keyboard, each change saved with the active sheet", async () => {
    const r = await render(DOC);
    expect($(".orv-mm__node--sel").dataset.topicId).toBe("s1-root");
    await key("Tab");
    await r.settle();
    expect((await r.saved()).sheets[0].root.children.map((c) => c.title)).toEqual(["a", "b", ""]);
    expect(r.saves[0].sheet).toEqual({ id: "s1", title: "Plan" });
    const field = $("textarea.orv-mm__field") as HTMLTextAreaElement;
    await act(async () => {
      Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!.call(field, "New idea");
      field.dispatchEvent(new Event("input", { bubbles: true }));
    });
    await act(async () => void field.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true })));
    await r.settle();
    expect((await r.saved()).sheets[0].root.children[2].title).toBe("New idea");

    await press("a");
    await key("Enter");
    await r.settle();
    expect((await r.saved()).sheets[0].root.children.map((c) => c.title)).toEqual(["a", "", "b", "New idea"]);
    await fieldKey("Escape"); // leaves the new title empty
    await press("b");
    await key("Delete");
    await r.settle();
    expect((await r.saved()).sheets[0].root.children.map((c) => c.title)).toEqual(["a", "", "New idea"]);
    expect($(".orv-mm__node--sel").dataset.topicId).toBe("s1-root");
    // typing starts editing with what was typed
    await press("a");
    await key("x");
    expect(($("textarea.orv-mm__field") as HTMLTextAreaElement).value).toBe("x");
  });

  it("sets a priority with Alt+digit, and Alt+3 twice clears it", async () => {
    const r = await render(DOC);
    await press("a");
    await key("3", { altKey: true, code: "Digit3" });
    await r.settle();
    expect((await r.saved()).sheets[0].root.children[0].markers).toEqual(["priority-3"]);
    expect($(".orv-mm__marker--prio-3").textContent).toBe("3");
    await key("3", { altKey: true, code: "Digit3" });
    await r.settle();
    expect((await r.saved()).sheets[0].root.children[0].markers).toEqual([]);
  });

  it("undoes and redoes with the keys, keeps its history when its own save comes back and starts afresh for another file", async () => {
    const r = await render(DOC);
    await key("Tab");
    await fieldKey("Escape");
    await r.settle();
    const own = r.saves[r.saves.length - 1].base64;
    await r.show({ base64: own });
    await pause();
    expect(view.host.querySelector<HTMLButtonElement>('[aria-label="Undo"]')!.disabled).toBe(false);
    await key("z", { ctrlKey: true });
    await r.settle();
    expect((await r.saved()).sheets[0].root.children).toHaveLength(2);
    await key("z", { ctrlKey: true, shiftKey: true });
    await r.settle();
    expect((await r.saved()).sheets[0].root.children).toHaveLength(3);
    await key("z", { ctrlKey: true });
    await r.settle();
    await key("y", { ctrlKey: true });
    await r.settle();
    expect((await r.saved()).sheets[0].root.children).toHaveLength(3);

    const outside = await packXmind({ ...DOC, sheets: [sheet("s1", "Plan", "Changed elsewhere")] });
    await r.show({ base64: outside });
    await opened();
    expect(byText(".orv-mm__node", "Changed elsewhere")).toBeTruthy();
    expect(view.host.querySelector<HTMLButtonElement>('[aria-label="Undo"]')!.disabled).toBe(true);
  });

  it("switches, adds and deletes sheets; deleting the active one activates the sheet moved into its place", async () => {
    const r = await render(DOC, { sheetCommentCounts: { s2: 4 } });
    expect(r.onActiveSheetChange).toHaveBeenLastCalledWith({ id: "s1", title: "Plan" });
    expect(byText(".orv-mm__sheet-tab", "Ideas").textContent).toBe("Ideas4");
    await click(byText(".orv-mm__sheet-tab", "Ideas"));
    expect(r.onActiveSheetChange).toHaveBeenLastCalledWith({ id: "s2", title: "Ideas" });
    expect(r.saves).toHaveLength(0); // switching is not a change
    await click($('[aria-label="Delete Ideas sheet"]'));
    expect($(".orv-mm__confirm").textContent).toContain("Delete the “Ideas” sheet? All topics on it will be removed.");
    await click($(".orv-mm__confirm-yes"));
    await r.settle();
    expect(r.onActiveSheetChange).toHaveBeenLastCalledWith({ id: "s3", title: "Later" });
    const after = await r.saved();
    expect([after.sheets.map((s) => s.id), after.activeSheetId]).toEqual([["s1", "s3"], "s3"]);
    expect(r.saves[r.saves.length - 1].sheet).toEqual({ id: "s3", title: "Later" });

    await click($('[aria-label="Add sheet"]'));
    await r.settle();
    const added = (await r.saved()).sheets[2];
    expect([added.title, added.structure, added.root.title, added.root.children]).toEqual(["Sheet 3", "logic-right", "Central Topic", []]);
    expect(r.onActiveSheetChange).toHaveBeenLastCalledWith({ id: added.id, title: "Sheet 3" });
  });

  it("makes the sheet the host asks for active, and shows a file that is no mind map as such", async () => {
    const r = await render(DOC);
    await r.show({ focusSheetId: "s3" });
    expect(view.host.querySelector(".orv-mm__sheet--active")!.textContent).toBe("Later");
    expect(r.onActiveSheetChange).toHaveBeenLastCalledWith({ id: "s3", title: "Later" });
    // asked for the sheet already shown, the host still hears it (and so can let the request go)
    r.onActiveSheetChange.mockClear();
    await r.show({ focusSheetId: null });
    await r.show({ focusSheetId: "s3" });
    expect(r.onActiveSheetChange).toHaveBeenCalledWith({ id: "s3", title: "Later" });
    await r.show({ base64: "bm90IGEgemlw" });
    await act(async () => new Promise((r) => setTimeout(r, 10)));
    await opened();
    expect($(".orv-mm").textContent).toBe("Couldn't open this mindmap");
  });

  it("shows a read-only file without editing it", async () => {
    const r = await render({ ...DOC, sheets: [DOC.sheets[0]] }, { editable: false });
    expect(view.host.querySelector(".orv-mm__sheets")).toBeNull();
    await key("Tab");
    await press("a");
    await key("Delete");
    await pause();
    expect(r.saves).toHaveLength(0);
    expect(view.host.querySelectorAll(".orv-mm__node")).toHaveLength(3);
  });
});

describe("the topic menu", () => {
  it("closes on Escape while the focus stays on the map behind it, and the map keeps its selection", async () => {
    await render(DOC);
    await press("a");
    await act(
      async () =>
        void $('[data-topic-id="a"]').dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: 10, clientY: 10 })),
    );
    expect(view.host.ownerDocument.querySelector(".orv-mm__menu")).not.toBeNull();
    await key("Escape"); // dispatched on the stage, where the focus is
    expect(view.host.ownerDocument.querySelector(".orv-mm__menu")).toBeNull();
    expect($(".orv-mm__node--sel").dataset.topicId).toBe("a");
    await key("Escape"); // with the menu gone, Escape is the map's again: it deselects
    expect(view.host.querySelector(".orv-mm__node--sel")).toBeNull();
  });
});

describe("related items", () => {
  const menuOf = (id: string) =>
    act(
      async () =>
        void $(`[data-topic-id="${id}"]`).dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: 10, clientY: 10 })),
    );
  const click = (el: Element) => act(async () => void (el as HTMLElement).click());
  const byText = (sel: string, text: string) => [...view.host.ownerDocument.querySelectorAll(sel)].find((e) => e.textContent?.includes(text))!;

  it("are not offered without a search; the dialog drops linked refs and applies the checked ones with the enrichment", async () => {
    await render(DOC);
    await menuOf("a");
    expect(byText(".orv-mm__menu-item", "Find related items")).toBeUndefined();
    view.unmount();
    const linked = { kind: "note" as const, root: "/w", relPath: "old.md" };
    const doc = {
      ...DOC,
      sheets: [{ ...DOC.sheets[0], root: { ...DOC.sheets[0].root, children: [{ id: "a", title: "Launch", children: [], refs: [linked] }] } }],
    };
    const onSuggestRefs = vi.fn(async () => ({
      suggestions: [
        { ref: linked, label: "Old", reason: "" },
        { ref: { kind: "note" as const, root: "/w", relPath: "plan.md" }, label: "Plan", reason: "same launch" },
        { ref: { kind: "file" as const, root: "/w", relPath: "x.pdf" }, label: "X", reason: "" },
      ],
      enrichment: { note: "Book the hall", dueDate: "2025-09-01" },
    }));
    const r = await render(doc, { onSuggestRefs });
    await menuOf("a");
    await click(byText(".orv-mm__menu-item", "Find related items"));
    await pause();
    expect(onSuggestRefs).toHaveBeenCalledWith(expect.objectContaining({ title: "Launch", parentTitle: "Centre" }));
    const boxes = [...view.host.ownerDocument.querySelectorAll<HTMLInputElement>(".orv-mm__suggest-dialog input[type=checkbox]")];
    expect(boxes.map((b) => b.parentElement!.textContent!.trim())).toEqual(["Plan", "X", "Enrich this node"]);
    await click(boxes[1]);
    await click(byText(".orv-mm__suggest-dialog button", "Apply"));
    await r.settle();
    const topic = (await r.saved()).sheets[0].root.children[0];
    expect(topic.refs!.map((x) => ("relPath" in x ? x.relPath : x.id))).toEqual(["old.md", "plan.md"]);
    expect([topic.note, topic.dueDate]).toEqual(["Book the hall", "2025-09-01"]);
  });
});

describe("reminders in the topic menu", () => {
  const menuOf = (id: string) =>
    act(
      async () =>
        void $(`[data-topic-id="${id}"]`).dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: 10, clientY: 10 })),
    );
  const items = () => [...view.host.querySelectorAll<HTMLButtonElement>(".orv-mm__menu-item")];
  const item = (text: string) => items().find((b) => b.textContent?.startsWith(text));
  const rem = (id: string) => ({ kind: "reminder" as const, id, title: id });
  const topic = (id: string, title: string, extra: Partial<Topic> = {}): Topic => ({ id, title, children: [], ...extra });
  const doc = (children: Topic[]): MindmapDocument => ({ sheets: [{ ...DOC.sheets[0], root: { ...DOC.sheets[0].root, children } }], activeSheetId: "s1" });
  const MAP = doc([
    topic("a", "Launch", {
      refs: [rem("r1"), { kind: "note", root: "/w", relPath: "plan.md" }, rem("r2")],
      children: [topic("a1", "[] Venue", { note: " big hall ", dueDate: "2026-12-20" }), topic("a2", "  "), topic("a3", "Catering")],
    }),
    topic("b", "Press"),
  ]);

  it("are offered only where reminders may be attached; disconnecting is always offered for linked ones", async () => {
    const onPickRef = vi.fn();
    await render(MAP, { onPickRef, onCreateReminders: vi.fn(), onPickReminderNodes: vi.fn() });
    await menuOf("a");
    expect(item("Link reminder…")).toBeUndefined();
    expect(item("Import reminders")).toBeUndefined();
    expect(item("Create reminders")).toBeUndefined();
    expect(item("Disconnect reminders from this node (2)")).toBeDefined();
  });

  it("links a picked reminder, imports picked ones as children leaving the subtree's linked ids out, and disconnects", async () => {
    const onPickRef = vi.fn();
    const onPickReminderNodes = vi.fn();
    const r = await render(MAP, { canAttachReminder: true, onPickRef, onPickReminderNodes });
    await menuOf("b");
    await click(item("Link reminder…")!);
    expect(onPickRef).toHaveBeenCalledWith("reminder", expect.any(Function));
    await act(async () => onPickRef.mock.calls[0][1]({ kind: "reminder", id: "r9", listName: "Errands", title: "Call press" }));
    await r.settle();
    expect((await r.saved()).sheets[0].root.children[1].refs).toEqual([{ kind: "reminder", id: "r9", listName: "Errands", title: "Call press" }]);

    await menuOf("a");
    await click(item("Import reminders as child nodes…")!);
    expect(onPickReminderNodes).toHaveBeenCalledWith(["r1", "r2"], expect.any(Function));
    await act(async () =>
      onPickReminderNodes.mock.calls[0][1]([
        { id: "r5", title: "Print flyers", dueIso: "2026-12-19T09:00:00Z", notes: "A5" },
        { id: "r6", title: " " },
        { id: "r1", title: "Already here" },
      ]),
    );
    await r.settle();
    const a = (await r.saved()).sheets[0].root.children[0];
    expect(a.children.map((c) => c.title)).toEqual(["[] Venue", "  ", "Catering", "Print flyers"]);
    expect(a.children[3]).toMatchObject({ dueDate: "2026-12-19T09:00:00Z", note: "A5", refs: [{ kind: "reminder", id: "r5", title: "Print flyers" }] });

    await menuOf("a");
    const one = [...view.host.querySelectorAll(".orv-mm__menu-ref")].map((row) => row.querySelectorAll("button")[1].textContent);
    expect(one).toEqual(["Disconnect this reminder", "Remove link", "Disconnect this reminder"]);
    await click(item("Disconnect reminders from this node (2)")!);
    await r.settle();
    expect((await r.saved()).sheets[0].root.children[0].refs).toEqual([{ kind: "note", root: "/w", relPath: "plan.md" }]);
  });

  it("makes reminders of the subtree's unlinked topics, counts failures in the banner, and a retry makes only the missing ones", async () => {
    const answers = [
      { links: [{ topicId: "a1", ref: { kind: "reminder" as const, id: "n1", listName: "Errands", title: "Venue" } }], failed: 1 },
      { links: [{ topicId: "a3", ref: { kind: "reminder" as const, id: "n3", listName: "Errands", title: "Catering" } }], failed: 0 },
    ];
    let release: () => void = () => {};
    const onCreateReminders = vi.fn(async () => {
      await new Promise<void>((go) => (release = go));
      return answers.shift()!;
    });
    const r = await render(MAP, { canAttachReminder: true, onCreateReminders });
    await menuOf("a");
    // "Launch" links reminders already; the blank topic is left out
    await click(item("Create reminders for this subtree (2)")!);
    expect(onCreateReminders).toHaveBeenCalledWith([
      { topicId: "a1", title: "Venue", dueIso: "2026-12-20", notes: "big hall" },
      { topicId: "a3", title: "Catering" },
    ]);
    expect($(".orv-mm__banner--reminders").textContent).toBe("Creating and linking 2 reminders…");
    await menuOf("a");
    expect(item("Create reminders for this subtree (2)")!.disabled).toBe(true);
    await key("Escape");
    await act(async () => release());
    await r.settle();
    expect($(".orv-mm__banner--reminders").textContent).toContain("Linked 1; 1 failed. Retry creates only missing reminders.");
    expect((await r.saved()).sheets[0].root.children[0].children[0].refs).toEqual([{ kind: "reminder", id: "n1", listName: "Errands", title: "Venue" }]);

    await click(byText(".orv-mm__banner--reminders button", "Retry"));
    expect(onCreateReminders).toHaveBeenLastCalledWith([{ topicId: "a3", title: "Catering" }]);
    await act(async () => release());
    await r.settle();
    expect($(".orv-mm__banner--reminders").textContent).toContain("Created and linked 1 reminders.");
    await menuOf("a");
    expect(item("All topics in this subtree are linked")!.disabled).toBe(true);
  });
});
