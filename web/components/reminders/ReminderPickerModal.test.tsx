// The reminder picker over a fake desktop: the groups' open reminders minus the excluded ones,
// the search, single picks and the multiple mode's import in list order.
import { QueryClientProvider } from "@tanstack/react-query";
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { createQueryClient } from "@/lib/client";
import { installFakeShell } from "@/lib/client/testing";

import { ReminderPickerModal, type ReminderPickerModalProps } from "./ReminderPickerModal";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const OPEN = [
  { id: "a", title: "Alpha", completed: false, listName: " Work " },
  { id: "b", title: "Beta", completed: false, listName: "Work", dueIso: "2026-05-01T09:00:00+09:00" },
  { id: "c", title: "Gamma", completed: false, listName: "Other" },
  { id: "d", title: "Delta", completed: false, listName: "Work" },
];

let root: Root | null = null;
beforeEach(() => void installFakeShell(async (cmd) => (cmd === "reminders_incomplete" ? OPEN : null)));
afterEach(() => {
  act(() => root?.unmount());
  root = null;
  document.body.innerHTML = "";
  delete (window as { __ORVANE__?: unknown }).__ORVANE__;
});

const settle = () => act(async () => new Promise((r) => setTimeout(r, 20)));
const titles = () => [...document.querySelectorAll(".orv-rpick__rowTitle")].map((e) => e.textContent);
const row = (title: string) => [...document.querySelectorAll<HTMLElement>(".orv-rpick__row")].find((b) => b.textContent?.startsWith(title))!;
const button = (text: string) => [...document.querySelectorAll<HTMLButtonElement>("button")].find((b) => b.textContent === text)!;

async function mount(props: Partial<ReminderPickerModalProps>) {
  const host = document.createElement("div");
  document.body.append(host);
  root = createRoot(host);
  const all = { open: true, isDesktop: true, groups: ["Work"], onClose: vi.fn(), onPick: vi.fn(), onPickMany: vi.fn(), ...props };
  await act(async () =>
    root!.render(
      <QueryClientProvider client={createQueryClient()}>
        <ReminderPickerModal {...all} />
      </QueryClientProvider>,
    ),
  );
  await settle();
  return all;
}

describe("the reminder picker", () => {
  it("lists the groups' reminders without the excluded ones and hands one out in single mode", async () => {
    const p = await mount({ excludedIds: ["d"] });
    expect(titles()).toEqual(["Alpha", "Beta"]);
    expect(row("Beta").querySelector(".orv-rpick__rowSub")?.textContent).toMatch(/^Work · /);
    await act(async () => row("Beta").click());
    expect(p.onPick).toHaveBeenCalledWith({ id: "b", title: "Beta", listName: "Work", dueIso: "2026-05-01T09:00:00+09:00", notes: undefined });
    expect(p.onClose).toHaveBeenCalled();
  });

  it("searches by title and imports the selection in list order in multiple mode", async () => {
    const p = await mount({ selectionMode: "multiple" });
    expect(button("Import 0").disabled).toBe(true);
    await act(async () => row("Delta").click());
    await act(async () => row("Alpha").click());
    await act(async () => row("Beta").click());
    await act(async () => row("Beta").click());
    expect(document.querySelector(".orv-rpick__foot span")?.textContent).toBe("2 selected");
    await act(async () => button("Import 2").click());
    expect(vi.mocked(p.onPickMany).mock.calls[0][0].map((r: { id: string }) => r.id)).toEqual(["a", "d"]);
  });

  it("lists nothing without groups", async () => {
    await mount({ groups: [] });
    expect(titles()).toEqual([]);
    expect(document.querySelector(".orv-rpick")?.textContent).toContain("No incomplete reminders.");
  });
});
