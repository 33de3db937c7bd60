// The change advisor's watcher in the real application under Xvfb, on an Evolution Data Server of
// the test's own (eds.ts) with the task list "Errands", the workspace's one linked list (the
// folder's name), and an address book "Friends". A second client changes the list: a new task
// becomes a pending "reminder" creation of the workspace, a task's due date changed through libecal
// a pending "reminder" update, both in "orvane:pending-changes:<root>"; a contact's phone changed,
// seen when the contacts panel reads the list again, a pending "contact" update. The advisor's
// delays are set long so no run takes the list while the test reads it.
import { execFile } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { consent, privateEds } from "./eds";
import { openFolder } from "./steps";
import { type Session, until, useDriver } from "./webdriver";

const eds = privateEds([
  ["list-errands", "Errands", "Task List"],
  ["book-friends", "Friends", "Address Book"],
]);

const dir = mkdtempSync(join(tmpdir(), "orvane-desktop-advisor-"));
const folder = join(dir, "Errands");
mkdirSync(folder);
writeFileSync(join(folder, "Welcome.md"), "Hello\n");

// changes a task's due time through libecal, from another process than the application
const SET_DUE = `
import sys, gi
gi.require_version("EDataServer", "1.2"); gi.require_version("ECal", "2.0"); gi.require_version("ICalGLib", "3.0")
from gi.repository import ECal, EDataServer, ICalGLib
registry = EDataServer.SourceRegistry.new_sync(None)
source = [s for s in registry.list_sources(EDataServer.SOURCE_EXTENSION_TASK_LIST) if s.get_display_name() == sys.argv[1]][0]
client = ECal.Client.connect_sync(source, ECal.ClientSourceType.TASKS, 0xFFFFFFFF, None)
ok, found = client.get_object_sync(sys.argv[2], None, None)
task = ECal.Component.new_from_icalcomponent(found)
task.set_due(ECal.ComponentDateTime.new(ICalGLib.Time.new_from_string(sys.argv[3]), None))
client.modify_object_sync(task.get_icalcomponent(), ECal.ObjModType.THIS, ECal.OperationFlags.NONE, None)
print("true")
`;

interface Pending {
  kind: string;
  op: string;
  root: string;
  id?: string;
  title: string;
}

describe("the change advisor's watcher of reminders on the desktop", () => {
  beforeAll(() => eds.start(), 120_000);
  afterAll(() => {
    eds.stop();
    rmSync(dir, { recursive: true, force: true });
  });
  const app = useDriver(eds.env);
  let s: Session;
  const pending = () =>
    s.execute<Pending[]>(`return JSON.parse(localStorage.getItem(arguments[0]) || "[]");`, [`orvane:pending-changes:${folder}`]);

  beforeAll(async () => {
    consent(app.env.XDG_DATA_HOME, "authorized");
    s = await app.driver.newSession();
    await s.waitForPage();
  }, 60_000);
  afterAll(() => s?.end());

  it("records a task added and a due date changed by another client as pending reminder changes", async () => {
    const dentist = await eds.peer<string>("add-task", "Errands", "치과 예약", "20301105T090000Z");
    await eds.peer("add-vcard", "Friends", "BEGIN:VCARD\nVERSION:3.0\nUID:c-kim\nFN:Minji Kim\nN:Kim;Minji;;;\nTEL;TYPE=CELL:010-1234-5678\nEND:VCARD");
    await openFolder(s, folder, {
      storage: { "orvane:advisor-delays": JSON.stringify({ minWaitMs: 3_600_000, gapMs: 3_600_000 }) },
      tabs: ["Welcome.md"],
      shows: '.orv-page[data-path="Welcome.md"]',
      ms: 30_000,
    });
    // the first list read after opening is only remembered: a task added before it gives nothing, so
    // tasks are added until one arrives as a creation (the watcher then holds its baseline)
    let created: Pending | undefined;
    for (let i = 0; i < 5 && !created; i++) {
      const uid = await eds.peer<string>("add-task", "Errands", `새 할 일 ${i}`);
      created = (await until(pending, (l) => l.some((c) => c.id === uid), 10_000)).find((c) => c.id === uid);
    }
    expect(created).toMatchObject({ kind: "reminder", op: "create", root: folder });
    expect((await pending()).some((c) => c.id === dentist)).toBe(false);

    await promisify(execFile)("/usr/bin/python3", ["-c", SET_DUE, "Errands", dentist, "20301112T090000Z"], {
      env: { ...process.env, ...eds.env },
      timeout: 60_000,
    });
    const list = await until(pending, (l) => l.some((c) => c.id === dentist), 30_000);
    expect(list[0]).toEqual({ kind: "reminder", op: "update", root: folder, id: dentist, title: "치과 예약" });
    // still there a while later: no run took it
    await new Promise((r) => setTimeout(r, 2_000));
    expect((await pending()).map((c) => c.id)).toContain(dentist);
  }, 240_000);

  it("records a contact's phone changed as a pending contact update once the window reads the list again", async () => {
    const form = {
      givenName: "Minji",
      familyName: "Kim",
      middleName: "",
      organization: "",
      jobTitle: "",
      birthday: "",
      phones: [{ label: "mobile", value: "010-1234-5678" }, { label: "work", value: "02-555-0199" }],
      emails: [],
      addresses: [],
      urls: [],
    };
    await s.execute(`return await window.__ORVANE__.invoke("contacts_update", arguments[0]);`, [{ id: "c-kim", payload: JSON.stringify(form) }]);
    expect((await pending()).some((c) => c.kind === "contact")).toBe(false);
    await s.click(await s.find('[data-rail="contacts"]'));
    const list = await until(pending, (l) => l.some((c) => c.kind === "contact"), 30_000);
    expect(list.filter((c) => c.kind === "contact")).toEqual([{ kind: "contact", op: "update", root: folder, id: "c-kim", title: "Minji Kim" }]);
  }, 120_000);
});
