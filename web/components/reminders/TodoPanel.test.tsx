// The to-do panel over a fake desktop: the first group expanded with its open and completed
// reminders, an add whose suggestion fills the due date and priority, a rename to blanks that
// keeps the title, the label filter, and the release confirmation.
import { QueryClientProvider } from "@tanstack/react-query";
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { createQueryClient } from "@/lib/client";
import { installFakeShell } from "@/lib/client/testing";

import { TodoPanel } from "./TodoPanel";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const WORK = [
  { id: "r1", title: "Write report", completed: false, priority: 1, dueIso: "2026-05-01T18:00:00+09:00", listName: "Work" },
  { id: "r2", title: "Old task", completed: true, listName: "Work" },
  { id: "r3", title: "Call Kim", completed: false, priority: 9, listName: "Work" },
];

let root: Root | null = null;
let shell: ReturnType<typeof installFakeShell>;

beforeEach(() => {
  shell = installFakeShell(async (cmd, args) => {
    if (cmd === "reminders_fetch") return (args as { listName: string }).listName === "Work" ? WORK : [];
    if (cmd === "reminders_create") return "new-id";
    return null;
  });
});

afterEach(() => {
  act(() => root?.unmount());
  root = null;
  document.body.innerHTML = "";
  delete (window as { __ORVANE__?: unknown }).__ORVANE__;
});

const settle = () => act(async () => new Promise((r) => setTimeout(r, 20)));
const all = (s: string) => [...document.querySelectorAll<HTMLElement>(s)];
const button = (text: string) => all("button").find((b) => b.textContent === text || b.getAttribute("aria-label") === text)!;
const click = (el: HTMLElement) => act(async () => el.click());

function type(input: HTMLInputElement, value: string) {
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
  setter.call(input, value);
  input.dispatchEvent(new Event("input", { bubbles: true }));
}

async function mount(extra: Partial<Parameters<typeof TodoPanel>[0]> = {}) {
  const host = document.createElement("div");
  document.body.append(host);
  root = createRoot(host);
  const props = {
    groups: ["Work", "Home"],
    isDesktop: true,
    open: true,
    onAddGroup: vi.fn(),
    onRemoveGroup: vi.fn(),
    labelsOf: (id: string) => (id === "r3" ? ["phone"] : []),
    onSetLabels: vi.fn(),
    allLabels: ["phone"],
    ...extra,
  };
  await act(async () =>
    root!.render(
      <QueryClientProvider client={createQueryClient()}>
        <TodoPanel {...props} />
      </QueryClientProvider>,
    ),
  );
  await settle();
  return props;
}

describe("the to-do panel", () => {
  it("expands the first group only, with its open rows, priority marks and the folded completed ones", async () => {
    await mount();
    expect(shell.calls.filter((c) => c.cmd === "reminders_fetch").map((c) => c.args)).toEqual([{ listName: "Work" }]);
    expect(all(".orv-todo__item .orv-todo__title").map((e) => e.textContent)).toEqual(["Write report", "Call Kim"]);
    expect(all(".orv-todo__prio").map((e) => [e.className, e.textContent])).toEqual([
      ["orv-todo__prio orv-todo__prio--high", "!!!"],
      ["orv-todo__prio orv-todo__prio--low", "!"],
    ]);
    expect(all(".orv-todo__count").map((e) => e.textContent)).toEqual(["2", ""]);
    await click(button("Completed (1)"));
    expect(all(".orv-todo__item--done").length).toBe(1);
  });

  it("fills a new to-do's due date and priority from the suggestion", async () => {
    const suggest = vi.fn(async () => ({ dueIso: "2026-05-02T18:00:00+09:00", priority: "high" as const }));
    await mount({ suggest });
    const input = document.querySelector<HTMLInputElement>('input[aria-label^="Add a todo"]')!;
    await act(async () => type(input, "  Send invoice "));
    await click(button("Add"));
    await settle();
    expect(suggest).toHaveBeenCalledWith("Send invoice");
    expect(shell.calls.find((c) => c.cmd === "reminders_create")?.args).toEqual({ listName: "Work", title: "Send invoice", dueIso: "2026-05-02T18:00:00+09:00", priority: 1 });
    expect(input.value).toBe("");
  });

  it("creates a to-do with research under its clean title and hands the directive on", async () => {
    const onResearchReminder = vi.fn();
    await mount({ onResearchReminder });
    const input = document.querySelector<HTMLInputElement>('input[aria-label^="Add a todo"]')!;
    await act(async () => type(input, "Trip plan (search flights)"));
    await click(button("Add"));
    await act(async () => type(input, "Buy milk (2 litres)"));
    await click(button("Add"));
    await settle();
    expect(shell.calls.filter((c) => c.cmd === "reminders_create").map((c) => (c.args as { title: string }).title)).toEqual(["Trip plan", "Buy milk (2 litres)"]);
    expect(onResearchReminder.mock.calls).toEqual([[{ reminderId: "new-id", cleanTitle: "Trip plan", directive: "search flights" }]]);
  });

  it("keeps the title when it is renamed to blanks, and sends a real rename", async () => {
    await mount();
    const title = () => all(".orv-todo__title")[0];
    const rename = async (text: string) => {
      await act(async () => title().dispatchEvent(new MouseEvent("dblclick", { bubbles: true })));
      const field = document.querySelector<HTMLInputElement>(".orv-todo__titleInput")!;
      field.value = text;
      await act(async () => field.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true })));
      await settle();
    };
    await rename("   ");
    expect(shell.calls.some((c) => c.cmd === "reminders_update")).toBe(false);
    await rename(" New name ");
    expect(shell.calls.filter((c) => c.cmd === "reminders_update").map((c) => c.args)).toEqual([{ id: "r1", title: "New name" }]);
  });

  it("sends the date picker's change: nothing for the same day, a clear, 09:00 on a reminder without a due date", async () => {
    await mount();
    const updates = () => shell.calls.filter((c) => c.cmd === "reminders_update").map((c) => c.args);
    const day = (d: string) => document.querySelector<HTMLElement>(`[data-day="${d}"]`)!;
    const due = new Date("2026-05-01T18:00:00+09:00");
    const same = `${due.getFullYear()}-${String(due.getMonth() + 1).padStart(2, "0")}-${String(due.getDate()).padStart(2, "0")}`;
    await click(all(".orv-todo__due")[0]);
    await click(day(same));
    expect(updates()).toEqual([]);
    await click(all(".orv-todo__due")[0]);
    await click(button("Clear"));
    await click(button("Set due date"));
    expect(document.querySelector(".orv-todo__picker")?.textContent).not.toContain("Clear");
    await click(document.querySelector<HTMLElement>(".orv-todo__day:not(.orv-todo__day--out)")!);
    const [cleared, set] = updates() as Array<{ id: string; due: string }>;
    expect(cleared).toEqual({ id: "r1", due: "" });
    expect(set.id).toBe("r3");
    expect(new Date(set.due).getHours()).toBe(9);
    expect(set.due).toMatch(/-01T09:00:00[+-]\d\d:\d\d$/);
  });

  it("filters by label and releases a group only after confirming", async () => {
    const props = await mount();
    await click(all(".orv-todo__filter button")[0]);
    expect(all(".orv-todo__item .orv-todo__title").map((e) => e.textContent)).toEqual(["Call Kim"]);
    await click(button("Reset"));
    await click(all('button[aria-label="Release group"]')[1]);
    expect(props.onRemoveGroup).not.toHaveBeenCalled();
    await click(button("Confirm release group"));
    expect(props.onRemoveGroup).toHaveBeenCalledWith("Home");
  });

  it("shows the note sync's summary, or its error", async () => {
    const onSyncNote = vi
      .fn()
      .mockResolvedValueOnce({ created: 1, completedInReminders: 2, checkedInNote: 0 })
      .mockRejectedValueOnce(new Error("No note is open to sync."));
    await mount({ onSyncNote });
    await click(button("Sync current note"));
    await settle();
    expect(document.querySelector(".orv-todo__sync")?.textContent).toBe("Sync current noteCreated 1 · Completed 2 · Reflected in note 0");
    await click(button("Sync current note"));
    await settle();
    expect(document.querySelector(".orv-todo__sync span")?.textContent).toBe("No note is open to sync.");
  });

  it("shows the desktop-only text off the desktop", async () => {
    await mount({ isDesktop: false });
    expect(document.querySelector(".orv-todo")?.textContent).toContain("only available in the Linux desktop app");
    expect(shell.calls.length).toBe(0);
  });
});
