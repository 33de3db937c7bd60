// The calendar overlay over a fake desktop: the rail's daily mode asks for access and reads no
// events; events mode reads the visible month and shows the banner while access is denied;
// today's daily note goes to the installed writer first, other days open the plain way.
import { QueryClientProvider } from "@tanstack/react-query";
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";

import { closeCalendar, openCalendar, provideDailyNoteWriter } from "@/lib/calendar";
import { createQueryClient } from "@/lib/client";
import { installFakeShell } from "@/lib/client/testing";
import { attachWorkspace, onDocumentOpened, type DocRef } from "@/lib/workspace";

import { CalendarHost } from "./CalendarHost";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | null = null;

afterEach(() => {
  act(() => root?.unmount());
  root = null;
  closeCalendar();
  document.body.innerHTML = "";
  delete (window as { __ORVANE__?: unknown }).__ORVANE__;
});

const opened: DocRef[] = [];
let offOpened: () => void = () => undefined;
afterEach(() => {
  offOpened();
  opened.length = 0;
});

async function mount(status: string) {
  attachWorkspace("/notes");
  offOpened = onDocumentOpened((ref) => opened.push(ref));
  const shell = installFakeShell(async (cmd) => {
    if (cmd === "calendar_request_access" || cmd === "calendar_authorization_status") return status;
    if (cmd === "calendar_range")
      return [{ id: "e1", title: "Standup", startIso: new Date().toISOString(), endIso: new Date(Date.now() + 1_800_000).toISOString() }];
    if (cmd.startsWith("workspace_list")) return [];
    return null;
  });
  const host = document.createElement("div");
  document.body.append(host);
  root = createRoot(host);
  await act(async () =>
    root!.render(
      <QueryClientProvider client={createQueryClient()}>
        <CalendarHost root="/notes" isDesktop />
      </QueryClientProvider>,
    ),
  );
  const calendarCalls = () => shell.calls.filter((c) => /^(calendar_|open_privacy)/.test(c.cmd)).map((c) => c.cmd);
  return { shell, calendarCalls };
}

const settle = () => act(async () => new Promise((r) => setTimeout(r, 20)));

describe("the calendar overlay", () => {
  it("in daily mode calls no calendar command but the rail's access request", async () => {
    const { calendarCalls } = await mount("authorized");
    await act(async () => openCalendar("daily"));
    await settle();
    expect(calendarCalls()).toEqual(["calendar_request_access"]);
    expect(document.querySelector(".orv-cal__modes")).toBeNull();
    expect(document.querySelectorAll(".orv-cal__cell")).toHaveLength(42);
    expect(document.querySelector(".orv-cal__chip")).toBeNull();
    expect(document.querySelector(".orv-cal__heading")?.textContent).toBe("Daily notes");
  });

  it("in events mode reads the month's range and the status, and shows today's event", async () => {
    const { shell, calendarCalls } = await mount("authorized");
    await act(async () => openCalendar("events"));
    await settle();
    expect(calendarCalls()).toEqual(expect.arrayContaining(["calendar_authorization_status", "calendar_range"]));
    expect(calendarCalls()).not.toContain("calendar_request_access");
    const range = shell.calls.find((c) => c.cmd === "calendar_range")!.args as { start: string; end: string };
    expect(Date.parse(range.end) - Date.parse(range.start)).toBeGreaterThanOrEqual(41 * 86_400_000);
    expect(document.querySelector(".orv-cal__chip")?.textContent).toContain("Standup");
    expect(document.querySelector(".orv-perm")).toBeNull();
  });

  it("shows the permission banner when access is denied", async () => {
    await mount("denied");
    await act(async () => openCalendar("events"));
    await settle();
    const banner = document.querySelector(".orv-perm--banner");
    expect(banner?.getAttribute("role")).toBe("status");
    expect(banner?.textContent).toContain("Access denied");
    expect(banner?.textContent).toContain("Open Settings");
  });

  it("closes on a click outside the panel", async () => {
    await mount("authorized");
    await act(async () => openCalendar("daily"));
    await settle();
    await act(async () => document.body.dispatchEvent(new MouseEvent("mousedown", { bubbles: true })));
    expect(document.querySelector(".orv-cal")).toBeNull();
  });

  it("hands today's daily note to the writer and opens what it wrote; another day opens the plain way", async () => {
    const writer = vi.fn(async () => ({ ran: true, relPath: "Daily/written.md" }));
    const off = provideDailyNoteWriter(writer);
    try {
      await mount("authorized");
      await act(async () => openCalendar("daily"));
      await settle();
      await act(async () => document.querySelector<HTMLElement>(".orv-cal__cell--today")!.click());
      await settle();
      expect(writer.mock.calls).toEqual([["/notes"]]);
      expect(opened).toEqual([{ root: "/notes", relPath: "Daily/written.md" }]);

      // a day other than today: no writer, the plain daily note
      await act(async () => openCalendar("daily"));
      await settle();
      const other = [...document.querySelectorAll<HTMLElement>(".orv-cal__cell:not(.orv-cal__cell--today)")][0];
      await act(async () => other.click());
      await settle();
      expect(writer).toHaveBeenCalledTimes(1);
      expect(opened.at(-1)?.relPath).toMatch(/^Daily\/\d{4}-\d{2}-\d{2}\.md$/);
    } finally {
      off();
    }
  });

  it("opens today's note the plain way when the writer ran nothing", async () => {
    const off = provideDailyNoteWriter(async () => ({ ran: false }));
    try {
      await mount("authorized");
      await act(async () => openCalendar("daily"));
      await settle();
      await act(async () => document.querySelector<HTMLElement>(".orv-cal__cell--today")!.click());
      await settle();
      const d = new Date();
      const today = `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
      expect(opened.map((r) => r.relPath)).toEqual([`Daily/${today}.md`]);
    } finally {
      off();
    }
  });
});
