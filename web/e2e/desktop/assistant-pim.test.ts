// The assistant's reminder, calendar and contact tools in the real application under Xvfb, on an
// Evolution Data Server of the test's own: a private session bus whose only services are EDS's
// three factories, with private folders where a task list "Errands" and an address book "Friends"
// are seeded. The executor runs in the page, through the page's command channel; a second client
// of the same EDS (eds-peer.py, another process) sees each change. With the consent denied, each
// tool answers the access message as its failure.
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { bundle } from "../bundle";
import { consent as writeConsent, privateEds } from "./eds";
import { inPage, type Session, useDriver } from "./webdriver";

const eds = privateEds([
  ["list-errands", "Errands", "Task List"],
  ["book-friends", "Friends", "Address Book"],
]);
/** What the second client of the private EDS answers. */
const peer = <T>(...args: string[]) => eds.peer<T>(...args);

interface ToolResult {
  content: string;
  isError?: true;
  remindersChanged?: boolean;
  calendarChanged?: boolean;
  contactsChanged?: boolean;
}

describe("the assistant's personal-data tools on the desktop", () => {
  beforeAll(() => eds.start(), 120_000);
  afterAll(() => eds.stop());
  const app = useDriver(eds.env);
  let code = "";

  const consent = (answer: "authorized" | "denied") => writeConsent(app.env.XDG_DATA_HOME, answer);

  async function page(): Promise<Session> {
    const s = await app.driver.newSession();
    await s.waitForPage();
    await s.execute(`const s = document.createElement("script"); s.textContent = arguments[0]; document.head.appendChild(s); return true;`, [code]);
    return s;
  }

  const tool = (s: Session, name: string, args: Record<string, unknown> = {}) =>
    inPage<ToolResult>(s, `return await window.AssistantTools.run("/", ${JSON.stringify(name)}, ${JSON.stringify(args)}, {});`);

  beforeAll(async () => {
    code = await bundle("e2e/harness/assistant-tools.ts", "AssistantTools");
    await peer("add-vcard", "Friends", "BEGIN:VCARD\nVERSION:3.0\nUID:c-kim\nFN:Minji Kim\nN:Kim;Minji;;;\nTEL;TYPE=CELL:010-1234-5678\nEND:VCARD");
  }, 120_000);

  it("adds, completes and deletes a reminder, creates an event and replaces a phone, as a second client sees", async () => {
    consent("authorized");
    const s = await page();
    try {
      const added = await tool(s, "add_reminder", { title: "Buy stamps", listName: "Errands", priority: "high" });
      expect(added).toMatchObject({ remindersChanged: true });
      const id = /^Created reminder "Buy stamps" in "Errands" \(high priority\) \(id (.+)\)\.$/.exec(added.content)?.[1];
      expect(id, added.content).toBeTruthy();
      expect(await peer("tasks", "Errands")).toEqual([{ uid: id, summary: "Buy stamps", completed: false }]);

      expect(await tool(s, "complete_reminder", { id })).toEqual({ content: `Marked reminder completed (id ${id}).`, remindersChanged: true });
      expect(await peer("tasks", "Errands")).toEqual([{ uid: id, summary: "Buy stamps", completed: true }]);

      expect(await tool(s, "delete_reminder", { id })).toEqual({ content: `Deleted reminder (id ${id}).`, remindersChanged: true });
      expect(await peer("tasks", "Errands")).toEqual([]);

      const day = new Date(Date.now() + 86_400_000).toISOString().slice(0, 10);
      const made = await tool(s, "create_calendar_event", { title: "Review", startIso: `${day}T10:00:00Z`, endIso: `${day}T11:00:00Z` });
      expect(made).toMatchObject({ calendarChanged: true });
      expect(made.content).toMatch(/^Created calendar event "Review" \(id .+\)\.$/);
      expect(await peer<Array<{ summary: string }>>("events")).toEqual([expect.objectContaining({ summary: "Review" })]);

      const listed = await tool(s, "list_contacts", { query: "1234 5678" });
      expect(listed.content.split("\n")[0]).toBe("1 contact(s)");
      expect(await tool(s, "update_contact", { id: "c-kim", phones: [{ label: "work", value: " 02-555-0199 " }, { value: " " }] })).toEqual({
        content: 'Updated contact "Minji Kim".',
        contactsChanged: true,
      });
      expect(await peer("tels", "Friends", "c-kim")).toEqual(["02-555-0199"]);
    } finally {
      await s.end();
    }
  }, 240_000);

  it("answers the access message as each tool's failure when the consent is denied", async () => {
    consent("denied");
    const s = await page();
    try {
      for (const [name, args] of [
        ["list_reminders", {}],
        ["add_reminder", { title: "T", listName: "Errands" }],
        ["list_calendar_events", {}],
        ["create_calendar_event", { title: "T", startIso: "2030-01-01T10:00:00Z", endIso: "2030-01-01T11:00:00Z" }],
        ["list_contacts", {}],
        ["update_contact", { id: "c-kim", jobTitle: "Lead" }],
      ] as const) {
        const r = await tool(s, name, args);
        expect(r.isError, `${name}: ${r.content}`).toBe(true);
        expect(r.content).toMatch(new RegExp(`^Tool "${name}" failed: .*Privacy`));
      }
      expect(await peer("tasks", "Errands")).toEqual([]);
      expect(await peer("tels", "Friends", "c-kim")).toEqual(["02-555-0199"]);
    } finally {
      await s.end();
    }
  }, 240_000);
});
