// The calendar, contacts and to-do views in the real application under Xvfb, on an Evolution Data
// Server of the test's own (eds.ts): a private session bus with EDS's real factories, a task list
// "Errands", another "Later" and an address book "Friends" seeded as sources, the consent answered
// beforehand in the application's data folder (so no question is asked). Today's events are made
// through `calendar_create`; the contacts and a task are seeded by a second client of the same EDS
// (eds-peer.py), which also reads back what the views changed and completes a task on its own.
// A mind map in the workspace links a task and makes tasks of a subtree.
// The stand-in CLI agent (e2e/fixtures/agent-cli.py) is `claude` in the home's tool folder, for a
// new to-do's suggested due date and priority.
import { chmodSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { type MindmapDocument, packXmind, type Topic, unpackXmind } from "@/lib/mindmap";

import { consent, privateEds } from "./eds";
import { invoke, openFolder, shows } from "./steps";
import { type Session, until, useDriver } from "./webdriver";

const eds = privateEds([
  ["list-errands", "Errands", "Task List"],
  ["list-later", "Later", "Task List"],
  ["book-friends", "Friends", "Address Book"],
]);
const peer = <T>(...args: string[]) => eds.peer<T>(...args);

// The workspace folder is named after the task list: its one to-do group is "Errands".
const dir = mkdtempSync(join(tmpdir(), "orvane-desktop-pim-"));
const folder = join(dir, "Errands");
mkdirSync(folder);
writeFileSync(join(folder, "Welcome.md"), "Hello\n");
const home = join(dir, "home");
const bin = join(home, ".local", "bin");
mkdirSync(bin, { recursive: true });
copyFileSync(join(resolve(dirname(fileURLToPath(import.meta.url)), "../.."), "e2e", "fixtures", "agent-cli.py"), join(bin, "claude"));
chmodSync(join(bin, "claude"), 0o755);
// A note whose checklist syncs with the list of its name, saved once in the editor (its blocks beside it).
const NOTE = "- [ ] Call the bank\n- [x] Post the letter\n";
// the hash that ties a sidecar to its body (FNV-1a over the UTF-16 units, as the note codec writes it)
const bodyHash = (text: string) => {
  let h = 0x811c9dc5;
  for (let i = 0; i < text.length; i++) h = Math.imul(h ^ text.charCodeAt(i), 0x01000193);
  return (h >>> 0).toString(16).padStart(8, "0");
};
const item = (id: string, text: string, checked: boolean) => ({
  id,
  type: "checkListItem",
  props: { textColor: "default", backgroundColor: "default", textAlignment: "left", checked },
  content: [{ type: "text", text, styles: {} }],
  children: [],
});
writeFileSync(join(folder, "Errands.md"), NOTE);
writeFileSync(
  join(folder, ".Errands.md.orv.json"),
  JSON.stringify({ blocks: [item("b1", "Call the bank", false), item("b2", "Post the letter", true)], mdHash: bodyHash(NOTE) }),
);

const js = <T>(s: Session, script: string, args: unknown[] = []) => s.execute<T>(script, args);
const clickCss = (s: Session, css: string) => js<boolean>(s, `const e = document.querySelector(arguments[0]); e?.click(); return !!e;`, [css]);
/** Clicks the button inside `scope` whose text is `text`, once it shows. */
const clickText = async (s: Session, scope: string, text: string) =>
  expect(
    await until(
      () =>
        js<boolean>(
          s,
          `const b = [...document.querySelectorAll(arguments[0] + ' button')].find((b) => b.textContent.trim() === arguments[1] && !b.disabled); b?.click(); return !!b;`,
          [scope, text],
        ),
      (v) => v,
      20_000,
    ),
    `${scope} "${text}"`,
  ).toBe(true);
const texts = (s: Session, css: string) => js<string[]>(s, `return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent.trim())`, [css]);
const attrs = (s: Session, css: string, name: string) =>
  js<string[]>(s, `return [...document.querySelectorAll(arguments[0])].map((e) => e.getAttribute(arguments[1]) ?? "")`, [css, name]);
/** Sets a React-controlled field's value as typing would (the native setter, then an input event). */
const fill = (s: Session, css: string, value: string) =>
  js<boolean>(
    s,
    `const e = document.querySelector(arguments[0]); if (!e) return false;
     const proto = e instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
     Object.getOwnPropertyDescriptor(proto, "value").set.call(e, arguments[1]);
     e.dispatchEvent(new Event("input", { bubbles: true })); return true;`,
    [css, value],
  );
async function typeInto(s: Session, css: string, text: string) {
  expect(await shows(s, css, 20_000), css).toBe(true);
  const el = await s.find(css);
  await s.click(el);
  await s.sendKeys(el, text);
}

/** Opens the to-do bar through the status bar's chip unless it is open already. */
async function showTodo(s: Session) {
  const open = () => js<boolean>(s, "return !!document.querySelector('.orv-sidebarbar[data-side=todo]:not(.orv-sidebarbar--hidden) .orv-todo')");
  expect(await shows(s, ".orv-statusbar__reminders", 30_000)).toBe(true);
  if (!(await open())) expect(await clickCss(s, ".orv-statusbar__reminders")).toBe(true);
  expect(await until(open, (v) => v, 20_000)).toBe(true);
}

/** The local wall-clock moment of today at `h`:`m`, as an instant. */
const todayAt = (h: number, m = 0, days = 0) => {
  const d = new Date();
  d.setHours(h, m, 0, 0);
  d.setDate(d.getDate() + days);
  return d.toISOString();
};

interface Reminder {
  id: string;
  title: string;
  completed: boolean;
}

describe("the personal-data views on the desktop", () => {
  beforeAll(() => eds.start(), 120_000);
  afterAll(() => {
    eds.stop();
    rmSync(dir, { recursive: true, force: true });
  });
  // the bus's address joins `eds.env` only once the bus is up: hand the object itself over
  eds.env.HOME = home;
  const app = useDriver(eds.env);
  let s: Session;

  beforeAll(async () => {
    await peer("add-vcard", "Friends", "BEGIN:VCARD\nVERSION:3.0\nUID:c-kim\nFN:Minji Kim\nN:Kim;Minji;;;\nTEL;TYPE=CELL:010-1234-5678\nEND:VCARD");
    await peer("add-vcard", "Friends", "BEGIN:VCARD\nVERSION:3.0\nUID:c-lee\nFN:Jun Lee\nN:Lee;Jun;;;\nEMAIL;TYPE=WORK:jun@example.org\nEND:VCARD");
    await peer("add-task", "Errands", "Pay rent");
    consent(app.env.XDG_DATA_HOME, "authorized");
    s = await app.driver.newSession();
    await s.waitForPage();
    await openFolder(s, folder, { tabs: ["Welcome.md"], shows: '.orv-page[data-path="Welcome.md"]', ms: 30_000 });
  }, 180_000);
  afterAll(() => s?.end());

  it("counts today's events in the status bar's chip and opens them in the calendar", async () => {
    for (const [title, start, end] of [
      ["Standup", todayAt(0, 10), todayAt(0, 40)],
      ["Review", todayAt(0, 50), todayAt(1, 30)],
      ["Tomorrow's talk", todayAt(10, 0, 1), todayAt(11, 0, 1)],
    ])
      expect(await invoke(s, "calendar_create", { input: { title, startIso: start, endIso: end } })).toEqual({ id: expect.any(String) });
    // the chip reads the events every five minutes: a reload reads them now
    await openFolder(s, folder, { shows: ".orv-statusbar__calendar", ms: 30_000 });
    const count = () => texts(s, '[data-testid="calendar-today-count"]').then((t) => t[0]);
    expect(await until(count, (c) => c === "2", 30_000)).toBe("2");

    expect(await clickCss(s, ".orv-statusbar__calendar")).toBe(true);
    expect(await shows(s, ".orv-cal .orv-cal__modes", 20_000)).toBe(true);
    const today = ".orv-cal__cell--today .orv-cal__chip";
    expect(await until(() => attrs(s, today, "title"), (t) => t.length === 2, 20_000)).toEqual(["Standup", "Review"]);
    // a chip opens its day, whose timed grid holds both meetings
    expect(await clickCss(s, today)).toBe(true);
    expect(await until(() => texts(s, ".orv-cal__timeview .orv-cal__eventtitle"), (t) => t.length === 2, 20_000)).toEqual(["Standup", "Review"]);
    expect(await clickCss(s, ".orv-cal__close")).toBe(true);
    expect(await until(() => js<boolean>(s, "return !document.querySelector('.orv-cal')"), (v) => v)).toBe(true);
  }, 120_000);

  it("lists the address book, edits a contact's phone and deletes a contact", async () => {
    expect(await clickCss(s, '[data-rail="contacts"]')).toBe(true);
    const names = () => texts(s, ".orv-contacts__rowname");
    expect(await until(names, (n) => n.length === 2, 30_000), (await texts(s, ".orv-contacts")).join(" ")).toEqual(["Jun Lee", "Minji Kim"]);
    expect((await texts(s, ".orv-contacts__count"))[0]).toBe("2");

    // search by digits with a space finds the phone written with a dash
    expect(await fill(s, ".orv-contacts__search", "1234 56")).toBe(true);
    expect(await until(names, (n) => n.length === 1)).toEqual(["Minji Kim"]);
    expect(await fill(s, ".orv-contacts__search", "")).toBe(true);
    expect(await until(names, (n) => n.length === 2)).toEqual(["Jun Lee", "Minji Kim"]);

    const open = (name: string) =>
      js<boolean>(s, `const r = [...document.querySelectorAll(".orv-contacts__row")].find((r) => r.textContent.includes(arguments[0])); r?.click(); return !!r;`, [name]);
    expect(await open("Minji Kim")).toBe(true);
    expect(await until(() => texts(s, ".orv-contacts__detail .orv-contacts__name"), (t) => t[0] === "Minji Kim", 20_000)).toEqual(["Minji Kim"]);
    expect((await texts(s, ".orv-contacts__detail")).join(" ")).toContain("010-1234-5678");

    await clickText(s, ".orv-contacts__detail", "Edit");
    const phone = '.orv-contacts__rows[data-field="phones"] .orv-contacts__editrow input:not(.orv-contacts__label)';
    expect(await shows(s, phone, 20_000)).toBe(true);
    expect(await fill(s, phone, "02-555-0199")).toBe(true);
    await clickText(s, ".orv-contacts__form", "Save");
    expect(await until(() => js<boolean>(s, "return !document.querySelector('.orv-contacts__form')"), (v) => v, 20_000)).toBe(true);
    const got = await invoke<{ phones: Array<{ value: string }> }>(s, "contacts_get", { id: "c-kim" });
    expect(got.phones.map((p) => p.value)).toEqual(["02-555-0199"]);
    expect(await until(() => texts(s, ".orv-contacts__detail"), (t) => t.join(" ").includes("02-555-0199"), 20_000)).toEqual([expect.stringContaining("02-555-0199")]);

    // deleting asks first; the contact is then gone from the panel and from the store
    expect(await open("Jun Lee")).toBe(true);
    expect(await until(() => texts(s, ".orv-contacts__detail .orv-contacts__name"), (t) => t[0] === "Jun Lee", 20_000)).toEqual(["Jun Lee"]);
    await clickText(s, ".orv-contacts__detail", "Delete");
    expect(await shows(s, '.orv-contacts__confirm[role="alertdialog"]')).toBe(true);
    await clickText(s, ".orv-contacts__confirm", "Delete");
    expect(await until(names, (n) => n.length === 1, 20_000)).toEqual(["Minji Kim"]);
    expect(await peer("tels", "Friends", "c-lee")).toBeNull();
    expect(await peer("contacts", "Friends")).toEqual([{ uid: "c-kim", name: "Minji Kim" }]);
    expect(await clickCss(s, ".orv-contacts__close")).toBe(true);
  }, 120_000);

  it("adds, completes and moves to-dos in the panel over the task lists, and follows a change made elsewhere", async () => {
    const fetch = (list: string) => invoke<Reminder[]>(s, "reminders_fetch", { listName: list });
    const group = 'section[data-group="Errands"]';
    const openTitles = () => texts(s, `${group} .orv-todo__item:not(.orv-todo__item--done) .orv-todo__title`);

    // the status bar's chip toggles the panel: the seeded task shows as the one open to-do
    const chip = ".orv-statusbar__reminders";
    expect(await until(() => texts(s, `${chip} .orv-statusbar__remindersCount`), (t) => t[0] === "1", 30_000)).toEqual(["1"]);
    expect(await clickCss(s, chip)).toBe(true);
    expect(await until(() => js<boolean>(s, "return !!document.querySelector('.orv-sidebarbar[data-side=todo]:not(.orv-sidebarbar--hidden) .orv-todo')"), (v) => v)).toBe(true);
    expect(await until(openTitles, (t) => t.length === 1, 20_000)).toEqual(["Pay rent"]);
    expect(await clickCss(s, chip)).toBe(true);
    expect(await until(() => js<boolean>(s, "return !!document.querySelector('.orv-sidebarbar[data-side=todo].orv-sidebarbar--hidden')"), (v) => v)).toBe(true);
    expect(await clickCss(s, chip)).toBe(true);

    // a new to-do lands in the task list
    await typeInto(s, `${group} .orv-todo__add input`, "Buy stamps\uE007");
    expect(await until(openTitles, (t) => t.length === 2, 20_000)).toEqual(expect.arrayContaining(["Pay rent", "Buy stamps"]));
    const stamps = (await fetch("Errands")).find((r) => r.title === "Buy stamps");
    expect(stamps).toMatchObject({ completed: false });

    // completed by another client of the store: the store's change event refreshes the panel
    await peer("complete", "Errands", stamps!.id);
    expect(await until(openTitles, (t) => t.length === 1, 30_000)).toEqual(["Pay rent"]);
    expect(await texts(s, `${group} .orv-todo__doneHead`)).toEqual(["Completed (1)"]);

    // completed in the panel: the store has it done
    const rent = (await fetch("Errands")).find((r) => r.title === "Pay rent")!;
    expect(await clickCss(s, `${group} .orv-todo__item:not(.orv-todo__item--done) .orv-todo__check`)).toBe(true);
    expect(await until(() => fetch("Errands"), (l) => l.find((r) => r.id === rent.id)?.completed === true, 20_000)).toContainEqual(
      expect.objectContaining({ id: rent.id, completed: true }),
    );
    expect(await until(() => texts(s, `${group} .orv-todo__doneHead`), (t) => t[0] === "Completed (2)", 20_000)).toEqual(["Completed (2)"]);

    // a second group over the task list "Later"; a to-do moved there leaves "Errands"
    await clickText(s, ".orv-todo__head", "Add group");
    await typeInto(s, ".orv-todo > .orv-todo__add input", "Later\uE007");
    expect(await shows(s, 'section[data-group="Later"]', 20_000)).toBe(true);
    await typeInto(s, `${group} .orv-todo__add input`, "Return books\uE007");
    expect(await until(openTitles, (t) => t.includes("Return books"), 20_000)).toEqual(["Return books"]);
    expect(await clickCss(s, `${group} .orv-todo__item:not(.orv-todo__item--done) button[aria-label="Move to another group"]`)).toBe(true);
    await clickText(s, `${group} .orv-todo__menu`, "Later");
    expect(await until(() => fetch("Later"), (l) => l.length === 1, 20_000)).toEqual([expect.objectContaining({ title: "Return books", completed: false })]);
    expect(await until(openTitles, (t) => t.length === 0, 20_000)).toEqual([]);
    expect((await fetch("Errands")).map((r) => r.title).sort()).toEqual(["Buy stamps", "Pay rent"]);
  }, 180_000);

  it("syncs the open note's checklist with its task list both ways", async () => {
    // an open task of the checked line's title, made elsewhere
    const letter = await peer<string>("add-task", "Errands", "Post the letter");
    await openFolder(s, folder, { tabs: ["Errands.md"], shows: '.orv-page[data-path="Errands.md"]', ms: 30_000 });
    await showTodo(s);
    const result = ".orv-todo__sync .orv-todo__muted";
    // the unchecked line is created; the checked line completes its open reminder
    await clickText(s, ".orv-todo__sync", "Sync current note");
    expect(await until(() => texts(s, result), (t) => t.length === 1, 30_000)).toEqual(["Created 1 · Completed 1 · Reflected in note 0"]);
    const tasks = await peer<Array<{ uid: string; summary: string; completed: boolean }>>("tasks", "Errands");
    expect(tasks.find((t) => t.uid === letter)).toMatchObject({ completed: true });
    const bank = tasks.filter((t) => t.summary === "Call the bank");
    expect(bank).toEqual([expect.objectContaining({ completed: false })]);

    // completed elsewhere: the next sync checks the line in the note's file and its blocks
    await peer("complete", "Errands", bank[0].uid);
    await clickText(s, ".orv-todo__sync", "Sync current note");
    expect(await until(() => texts(s, result), (t) => t[0] === "Created 0 · Completed 0 · Reflected in note 1", 30_000)).toEqual([
      "Created 0 · Completed 0 · Reflected in note 1",
    ]);
    const saved = () => readFileSync(join(folder, "Errands.md"), "utf8");
    expect(await until(saved, (t) => t.includes("- [x] Call the bank"), 20_000)).toContain("- [x] Post the letter");
    const sidecar = JSON.parse(readFileSync(join(folder, ".Errands.md.orv.json"), "utf8")) as { blocks: Array<{ props: { checked: boolean } }> };
    expect(sidecar.blocks.map((b) => b.props.checked)).toEqual([true, true]);
    expect((await peer<unknown[]>("tasks", "Errands")).length).toBe(tasks.length);
  }, 180_000);

  it("gives a new to-do the due date and priority a read-only claude run answers", async () => {
    const due = todayAt(18, 0, 2);
    writeFileSync(join(home, "agent-cli-answer.txt"), `Here it is: {"dueIso": "${due}", "priority": "high"}`);
    const calls = join(home, "agent-cli-calls.jsonl");
    rmSync(calls, { force: true });
    await openFolder(s, folder, {
      storage: {
        [`orvane:ai-settings:${folder}`]: JSON.stringify({
          profiles: [{ id: "default", name: "Claude Code (CLI)", provider: "claude-cli", apiKey: "", model: "", agentApprovalMode: "full-auto" }],
          selectedId: "default",
        }),
      },
      shows: ".orv-statusbar__reminders",
      ms: 30_000,
    });
    await showTodo(s);
    await typeInto(s, 'section[data-group="Errands"] .orv-todo__add input', "Renew passport\uE007");
    const made = await until(
      () => invoke<Array<Reminder & { dueIso?: string; priority?: number }>>(s, "reminders_fetch", { listName: "Errands" }),
      (l) => l.some((r) => r.title === "Renew passport"),
      60_000,
    );
    const passport = made.find((r) => r.title === "Renew passport")!;
    expect(Date.parse(passport.dueIso!)).toBe(Date.parse(due));
    expect(passport.priority).toBeGreaterThanOrEqual(1);
    expect(passport.priority).toBeLessThanOrEqual(4);

    const runs = (existsSync(calls) ? readFileSync(calls, "utf8").trim().split("\n") : [])
      .map((l) => JSON.parse(l) as { program: string; argv: string[] })
      .filter((c) => c.program === "claude");
    expect(runs).toHaveLength(1);
    const { argv } = runs[0];
    // read-only whatever the profile's approval mode, and the title handed over as data
    expect(argv.slice(argv.indexOf("--permission-mode"), argv.indexOf("--permission-mode") + 2)).toEqual(["--permission-mode", "plan"]);
    expect(argv).not.toContain("--dangerously-skip-permissions");
    expect(argv[argv.indexOf("-p") + 1]).toContain("Renew passport");
  }, 120_000);

  it("links a task to a mind-map topic, opens the to-do panel from the link, and makes tasks of a subtree", async () => {
    const topic = (id: string, title: string, children: Topic[] = []): Topic => ({ id, title, children });
    const map: MindmapDocument = {
      sheets: [
        {
          id: "s1",
          title: "Sheet 1",
          structure: "logic-right",
          root: topic("trip", "Trip", [topic("flight", "Flight"), topic("prep", "Prepare", [topic("tix", "Buy tickets"), topic("bags", "[] Pack bags")])]),
          relationships: [],
          extra: {},
        },
      ],
      activeSheetId: "s1",
    };
    const file = join(folder, "Trip.xmind");
    writeFileSync(file, Buffer.from(await packXmind(map), "base64"));
    const flight = await invoke<string>(s, "reminders_create", { listName: "Errands", title: "Book the flight" });
    await openFolder(s, folder, { tabs: ["Trip.xmind"], shows: '.orv-mm [data-topic-id="prep"]', ms: 30_000 });
    const menuOf = async (id: string, item: string) => {
      expect(
        await js<boolean>(
          s,
          `const node = document.querySelector('.orv-mm [data-topic-id="' + arguments[0] + '"]'); if (!node) return false;
           const box = node.getBoundingClientRect();
           node.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: box.x + 5, clientY: box.y + 5 }));
           return true;`,
          [id],
        ),
      ).toBe(true);
      await clickText(s, ".orv-mm__menu", item);
    };
    const saved = async () => (await unpackXmind(readFileSync(file).toString("base64"))).doc.sheets[0].root;
    const refsOf = (root: Topic, id: string): unknown[] => {
      const walk = (t: Topic): Topic | undefined => (t.id === id ? t : t.children.map(walk).find(Boolean));
      return walk(root)?.refs ?? [];
    };

    // "Link reminder…" picks the task from the workspace's group; the topic shows and saves the link
    await menuOf("flight", "Link reminder…");
    await clickText(s, ".orv-rpick", "Book the flightErrands");
    const linkButton = '.orv-mm [data-topic-id="flight"] .orv-mm__ref--reminder';
    expect(await until(() => attrs(s, linkButton, "title"), (t) => t.length === 1, 20_000)).toEqual(["Book the flight"]);
    expect(await until(async () => refsOf(await saved(), "flight"), (r) => r.length === 1, 20_000)).toEqual([
      { kind: "reminder", id: flight, listName: "Errands", title: "Book the flight" },
    ]);

    // the link opens the to-do panel
    const todoOpen = () => js<boolean>(s, "return !!document.querySelector('.orv-sidebarbar[data-side=todo]:not(.orv-sidebarbar--hidden) .orv-todo')");
    if (await todoOpen()) expect(await clickCss(s, ".orv-statusbar__reminders")).toBe(true);
    expect(await until(todoOpen, (v) => !v, 20_000)).toBe(false);
    expect(await clickCss(s, linkButton)).toBe(true);
    expect(await until(todoOpen, (v) => v, 20_000)).toBe(true);

    // the subtree's three topics become tasks of the workspace's list, each linked to its topic
    await menuOf("prep", "Create reminders for this subtree (3)");
    expect(await until(() => texts(s, ".orv-mm__banner--reminders"), (t) => t[0]?.startsWith("Created and linked 3 reminders.") ?? false, 30_000)).toEqual([
      expect.stringContaining("Created and linked 3 reminders."),
    ]);
    const tasks = (await invoke<Array<Reminder & { id: string }>>(s, "reminders_fetch", { listName: "Errands" })).filter((r) =>
      ["Prepare", "Buy tickets", "Pack bags"].includes(r.title),
    );
    expect(tasks.map((r) => [r.title, r.completed]).sort()).toEqual([
      ["Buy tickets", false],
      ["Pack bags", false],
      ["Prepare", false],
    ]);
    const root = await until(saved, (r) => ["prep", "tix", "bags"].every((id) => refsOf(r, id).length === 1), 20_000);
    expect(["prep", "tix", "bags"].map((id) => (refsOf(root, id)[0] as { id: string }).id).sort()).toEqual(tasks.map((r) => r.id).sort());
    // with every topic linked, the item says so and stays idle
    await js(s, `document.querySelector(".orv-mm__banner--reminders button[aria-label]")?.click(); return true;`);
    expect(
      await js<boolean>(
        s,
        `const node = document.querySelector('.orv-mm [data-topic-id="prep"]'); const box = node.getBoundingClientRect();
         node.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: box.x + 5, clientY: box.y + 5 })); return true;`,
      ),
    ).toBe(true);
    expect(await until(() => texts(s, ".orv-mm__menu-item:disabled"), (t) => t.length > 0, 20_000)).toContain("All topics in this subtree are linked");
  }, 180_000);
});
