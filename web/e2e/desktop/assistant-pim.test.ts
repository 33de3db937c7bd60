// The assistant's reminder, calendar and contact tools in the real application under Xvfb, on an
// Evolution Data Server of the test's own: a private session bus whose only services are EDS's
// three factories, with private folders where a task list "Errands" and an address book "Friends"
// are seeded. The executor runs in the page, through the page's command channel; a second client
// of the same EDS (eds-peer.py, another process) sees each change. With the consent denied, each
// tool answers the access message as its failure.
import { execFile, spawn, type ChildProcess } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { bundle } from "../bundle";
import { inPage, type Session, useDriver } from "./webdriver";

const here = dirname(fileURLToPath(import.meta.url));
const FACTORIES = [
  ["org.gnome.evolution.dataserver.Sources5", "/usr/libexec/evolution-source-registry"],
  ["org.gnome.evolution.dataserver.Calendar8", "/usr/libexec/evolution-calendar-factory"],
  ["org.gnome.evolution.dataserver.AddressBook10", "/usr/libexec/evolution-addressbook-factory"],
];
const SEEDS = [
  ["list-errands", "Errands", "Task List"],
  ["book-friends", "Friends", "Address Book"],
];

/** A private bus serving EDS from folders of its own, and the second client that reads it. */
function privateEds(): { env: Record<string, string>; start: () => Promise<void>; stop: () => void; peer: (...args: string[]) => Promise<unknown> } {
  const home = mkdtempSync(join(tmpdir(), "orvane-eds-"));
  // No device policy file: the consent answers alone decide.
  const env: Record<string, string> = { ORVANE_PRIVACY_POLICY: "/nonexistent/privacy-policy.json" };
  let bus: ChildProcess | undefined;
  return {
    env,
    peer,
    async start() {
      const dirs = ["config/evolution/sources", "data", "cache", "run", "services"].map((d) => join(home, d));
      for (const d of dirs) mkdirSync(d, { recursive: true, mode: 0o700 });
      for (const [uid, name, group] of SEEDS) {
        writeFileSync(
          join(home, "config/evolution/sources", `${uid}.source`),
          `[Data Source]\nDisplayName=${name}\nEnabled=true\nParent=local-stub\n\n[${group}]\nBackendName=local\n`,
        );
      }
      for (const [name, program] of FACTORIES)
        writeFileSync(join(home, "services", `${name}.service`), `[D-BUS Service]\nName=${name}\nExec=${program}\n`);
      const socket = join(home, "run", "bus");
      writeFileSync(
        join(home, "bus.conf"),
        `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN" "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:path=${socket}</listen><servicedir>${join(home, "services")}</servicedir><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy></busconfig>\n`,
      );
      const busEnv: Record<string, string> = {
        PATH: process.env.PATH ?? "/usr/bin:/bin",
        HOME: home,
        XDG_CONFIG_HOME: join(home, "config"),
        XDG_DATA_HOME: join(home, "data"),
        XDG_CACHE_HOME: join(home, "cache"),
        XDG_RUNTIME_DIR: join(home, "run"),
        GSETTINGS_BACKEND: "memory",
        ...(process.env.TZ ? { TZ: process.env.TZ } : {}),
      };
      bus = spawn("dbus-daemon", [`--config-file=${join(home, "bus.conf")}`, "--nofork"], {
        env: busEnv as NodeJS.ProcessEnv,
        stdio: "ignore",
        detached: true, // its own group: the factories it starts end with it
      });
      env.DBUS_SESSION_BUS_ADDRESS = `unix:path=${socket}`;
      const deadline = Date.now() + 10_000;
      while (Date.now() < deadline) {
        try {
          await peer("tasks", "Errands");
          return;
        } catch {
          await new Promise((r) => setTimeout(r, 200));
        }
      }
      throw new Error("the private EDS did not start");
    },
    stop() {
      try {
        if (bus?.pid) process.kill(-bus.pid, "SIGTERM");
      } catch {
        // gone
      }
      rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
    },
  };

  async function peer(...args: string[]) {
    const { stdout } = await promisify(execFile)("/usr/bin/python3", [join(here, "eds-peer.py"), ...args], {
      env: { ...process.env, ...env },
      timeout: 60_000,
    });
    return JSON.parse(stdout) as unknown;
  }
}

const eds = privateEds();
/** What the second client of the private EDS answers. */
const peer = <T>(...args: string[]) => eds.peer(...args) as Promise<T>;

interface ToolResult {
  content: string;
  isError?: true;
  remindersChanged?: boolean;
  calendarChanged?: boolean;
  contactsChanged?: boolean;
}

describe("the assistant's personal-data tools on the desktop", () => {
  beforeAll(() => eds.start(), 60_000);
  afterAll(() => eds.stop());
  const app = useDriver(eds.env);
  let code = "";

  function consent(answer: "authorized" | "denied") {
    const data = join(app.env.XDG_DATA_HOME, "dev.orvane.desktop");
    mkdirSync(data, { recursive: true });
    writeFileSync(join(data, "privacy-consent.json"), JSON.stringify({ reminders: answer, calendar: answer, contacts: answer }), { mode: 0o600 });
  }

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
