// The file view's reminder host over a fake desktop: due dates only for the workspace's own lists,
// new reminders made in the workspace's list and answered as links, the picker's choice as a ref,
// and a reminder link opening the to-do panel.
import { QueryClientProvider } from "@tanstack/react-query";
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { createQueryClient } from "@/lib/client";
import { installFakeShell } from "@/lib/client/testing";
import { rightPanel, setRightPanel } from "@/lib/workspace";

import { type MindmapReminderHost, openReminderRef, useMindmapReminderHost } from "./useReminderHost";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const OPEN = [
  { id: "r1", title: "Pay rent", completed: false, listName: "Errands", dueIso: "2026-12-20T09:00:00Z" },
  { id: "r2", title: "Elsewhere", completed: false, listName: "Other", dueIso: "2026-12-21T09:00:00Z" },
];

let root: Root | null = null;
let shell: ReturnType<typeof installFakeShell>;
beforeEach(() => {
  shell = installFakeShell(async (cmd, args) => {
    if (cmd === "reminders_incomplete") return OPEN;
    if (cmd === "reminders_create") {
      const { title } = args as { title: string };
      if (title === "Broken") throw new Error("the list is read-only");
      return `new-${title}`;
    }
    return null;
  });
});
afterEach(() => {
  act(() => root?.unmount());
  root = null;
  document.body.innerHTML = "";
  delete (window as { __ORVANE__?: unknown }).__ORVANE__;
  setRightPanel(null);
});

const settle = () => act(async () => new Promise((r) => setTimeout(r, 20)));

async function mount() {
  const seen: { current: MindmapReminderHost | null } = { current: null };
  function Probe() {
    const host = useMindmapReminderHost("/home/u/Errands");
    seen.current = host;
    return <>{host.picker}</>;
  }
  const el = document.createElement("div");
  document.body.append(el);
  root = createRoot(el);
  await act(async () =>
    root!.render(
      <QueryClientProvider client={createQueryClient()}>
        <Probe />
      </QueryClientProvider>,
    ),
  );
  await settle();
  return seen;
}

describe("the mind map's reminder host", () => {
  it("reads open reminders with the dues of the workspace's lists, and makes new ones in its list", async () => {
    const host = await mount();
    expect(host.current!.props.canAttachReminder).toBe(true);
    expect(host.current!.props.openReminders).toEqual({ r1: { dueIso: "2026-12-20T09:00:00Z" }, r2: {} });
    let answer: unknown;
    await act(async () => {
      answer = await host.current!.props.onCreateReminders!([
        { topicId: "t1", title: "Venue", dueIso: "2026-12-20", notes: "big hall" },
        { topicId: "t2", title: "Broken" },
      ]);
    });
    expect(answer).toEqual({ links: [{ topicId: "t1", ref: { kind: "reminder", id: "new-Venue", listName: "Errands", title: "Venue" } }], failed: 1 });
    expect(shell.calls.filter((c) => c.cmd === "reminders_create").map((c) => c.args)).toEqual([
      expect.objectContaining({ listName: "Errands", title: "Venue", dueIso: "2026-12-20", notes: "big hall" }),
      expect.objectContaining({ listName: "Errands", title: "Broken" }),
    ]);
  });

  it("hands the picked reminder over as a ref, and a reminder link opens the to-do panel", async () => {
    const host = await mount();
    const done = vi.fn();
    await act(async () => host.current!.pickReminder(done));
    await settle();
    // the picker shows the workspace's groups only
    const rows = [...document.querySelectorAll<HTMLButtonElement>(".orv-rpick__row")];
    expect(rows.map((r) => r.querySelector(".orv-rpick__rowTitle")!.textContent)).toEqual(["Pay rent"]);
    await act(async () => rows[0].click());
    expect(done).toHaveBeenCalledWith({ kind: "reminder", id: "r1", listName: "Errands", title: "Pay rent" });
    expect(document.querySelector(".orv-rpick")).toBeNull();
    openReminderRef();
    expect(rightPanel()).toBe("todo");
  });
});
