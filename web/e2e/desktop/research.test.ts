// Reminder research and the agent-written daily note in the real application under Xvfb, on an
// Evolution Data Server of the test's own (eds.ts) with the task list "Errands" (the workspace's
// one to-do group), and a stand-in claude (e2e/fixtures/research-claude.py) in the home's tool
// folder, chosen by the workspace's CLI profile, with research switched on in its settings.
// A to-do added with a research request is created under its clean title; the agent's note goes
// into its notes in EDS; a run that writes nothing leaves them; a bracket without a research word
// starts nothing. Today's cell in the daily-notes calendar has the agent write "Daily/<date>.md",
// which then opens. A to-do's "Run with an agent" makes it a task of the hub that the agent runs.
import { chmodSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { consent, privateEds } from "./eds";
import { invoke, openFolder, shows } from "./steps";
import { type Session, until, useDriver } from "./webdriver";

const eds = privateEds([["list-errands", "Errands", "Task List"]]);
const peer = <T>(...args: string[]) => eds.peer<T>(...args);

const dir = mkdtempSync(join(tmpdir(), "orvane-desktop-research-"));
const folder = join(dir, "Errands");
mkdirSync(folder);
writeFileSync(join(folder, "Welcome.md"), "Hello\n");
const home = join(dir, "home");
const bin = join(home, ".local", "bin");
mkdirSync(bin, { recursive: true });
copyFileSync(join(resolve(dirname(fileURLToPath(import.meta.url)), "../.."), "e2e", "fixtures", "research-claude.py"), join(bin, "claude"));
chmodSync(join(bin, "claude"), 0o755);

interface Run {
  argv: string[];
  cwd: string;
  prompt: string;
}
// every start of the stand-in (a new to-do's suggestion is one too)
const allRuns = (): Run[] =>
  existsSync(join(home, "runs.jsonl"))
    ? readFileSync(join(home, "runs.jsonl"), "utf8")
        .trim()
        .split("\n")
        .map((l) => JSON.parse(l) as Run)
    : [];
const runs = (): Run[] => allRuns().filter((r) => r.prompt.includes("미리알림 제목:"));
const dailyRuns = (): Run[] => allRuns().filter((r) => r.prompt.includes("데일리 노트를 작성하는"));

const js = <T>(s: Session, script: string, args: unknown[] = []) => s.execute<T>(script, args);
const texts = (s: Session, css: string) =>
  js<string[]>(s, `return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent.trim())`, [css]);

async function typeInto(s: Session, css: string, text: string) {
  expect(await shows(s, css, 20_000), css).toBe(true);
  const el = await s.find(css);
  await s.click(el);
  await s.sendKeys(el, text);
}

const two = (n: number) => String(n).padStart(2, "0");
const today = () => {
  const d = new Date();
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;
};

describe("reminder research and the daily note by a CLI agent on the desktop", () => {
  beforeAll(() => eds.start(), 120_000);
  afterAll(() => {
    eds.stop();
    rmSync(dir, { recursive: true, force: true });
  });
  eds.env.HOME = home;
  const app = useDriver(eds.env);
  let s: Session;
  const group = 'section[data-group="Errands"]';
  const fetch = () => invoke<Array<{ id: string; title: string; notes?: string }>>(s, "reminders_fetch", { listName: "Errands" });
  const toasts = () => texts(s, ".orv-toast__title");

  beforeAll(async () => {
    consent(app.env.XDG_DATA_HOME, "authorized");
    s = await app.driver.newSession();
    await s.waitForPage();
    await openFolder(s, folder, {
      storage: {
        [`orvane:ai-settings:${folder}`]: JSON.stringify({
          profiles: [{ id: "cli", name: "Claude", provider: "claude-cli", apiKey: "", model: "", agentApprovalMode: "safe" }],
          selectedId: "cli",
        }),
        [`orvane:workspace-settings:${folder}`]: JSON.stringify({ reminderResearchEnabled: true }),
      },
      tabs: ["Welcome.md"],
      shows: '.orv-page[data-path="Welcome.md"]',
      ms: 30_000,
    });
    expect(await shows(s, ".orv-statusbar__reminders", 30_000)).toBe(true);
    expect(await js<boolean>(s, "document.querySelector('.orv-statusbar__reminders').click(); return true;")).toBe(true);
    expect(await shows(s, `${group} .orv-todo__add input`, 20_000)).toBe(true);
  }, 180_000);
  afterAll(() => s?.end());

  it("researches a to-do that asks for it and puts the note's path into its notes; others are left alone", async () => {
    await typeInto(s, `${group} .orv-todo__add input`, "동네 치과 (전화번호 찾아서 메모)\uE007");
    const dentist = await until(fetch, (l) => l.some((r) => r.title === "동네 치과"), 20_000);
    const id = dentist.find((r) => r.title === "동네 치과")!.id;
    expect(
      await until(
        () => peer<string | null>("notes", "Errands", id),
        (n) => n === "동네 치과.md",
        60_000,
      ),
    ).toBe("동네 치과.md");
    expect(readFileSync(join(folder, "동네 치과.md"), "utf8")).toContain("**대표번호: 02-000-0000**");
    expect(await until(toasts, (t) => t.some((x) => x.includes("리마인더 조사 완료 → 동네 치과.md")), 20_000)).toEqual(
      expect.arrayContaining([expect.stringContaining("리마인더 조사 완료 → 동네 치과.md")]),
    );
    const [run] = runs();
    expect(run.cwd).toBe(folder);
    expect(run.prompt).toContain('미리알림 제목: "동네 치과"');
    expect(run.prompt).toContain('부가 지시: "전화번호 찾아서 메모"');
    // the agent's default permissions (edits accepted): neither plan mode nor skipped permissions
    const mode = (r: Run) => r.argv.slice(r.argv.indexOf("--permission-mode"), r.argv.indexOf("--permission-mode") + 2);
    expect(mode(run)).toEqual(["--permission-mode", "acceptEdits"]);
    expect(run.argv).not.toContain("--dangerously-skip-permissions");

    // a bracket without a research word: the whole text as its title and no run
    await typeInto(s, `${group} .orv-todo__add input`, "치과 조사해서 정리 [다음 주]\uE007");
    await until(fetch, (l) => l.some((r) => r.title === "치과 조사해서 정리 [다음 주]"), 20_000);
    // a run that writes nothing leaves the notes as they were
    await typeInto(s, `${group} .orv-todo__add input`, "빈손 약국 [영업시간 검색]\uE007");
    const listed = await until(fetch, (l) => l.some((r) => r.title === "빈손 약국"), 20_000);
    expect(
      await until(
        () => runs().length,
        (n) => n === 2,
        60_000,
      ),
    ).toBe(2);
    expect(runs()[1].prompt).toContain('미리알림 제목: "빈손 약국"');
    expect(await until(toasts, (t) => t.includes("리마인더 조사 완료"), 20_000)).toContain("리마인더 조사 완료");
    const pharmacy = listed.find((r) => r.title === "빈손 약국")!.id;
    expect(await peer("notes", "Errands", pharmacy)).toBeNull();
    expect(runs()).toHaveLength(2);
  }, 180_000);

  it("has the agent write today's daily note from the calendar and opens it", async () => {
    const date = today();
    // an event of today and a reminder due today reach the prompt
    const start = new Date();
    start.setHours(0, 20, 0, 0);
    expect(
      await invoke(s, "calendar_create", {
        input: { title: "아침 회의", startIso: start.toISOString(), endIso: new Date(start.getTime() + 1_800_000).toISOString() },
      }),
    ).toEqual({
      id: expect.any(String),
    });
    expect(await js<boolean>(s, `const b = document.querySelector('[data-rail="calendar"]'); b?.click(); return !!b;`)).toBe(true);
    expect(await shows(s, ".orv-cal__cell--today", 20_000)).toBe(true);
    expect(await js<boolean>(s, "document.querySelector('.orv-cal__cell--today').click(); return true;")).toBe(true);
    const path = `Daily/${date}.md`;
    expect(await shows(s, `.orv-page[data-path="${path}"]`, 60_000)).toBe(true);
    const written = readFileSync(join(folder, path), "utf8");
    expect(written.startsWith(`# ${date}`)).toBe(true);
    expect(written).toContain("아침 회의");
    expect(dailyRuns()).toHaveLength(1);
    const run = dailyRuns()[0];
    expect(run.cwd).toBe(folder);
    expect(run.prompt).toContain(`오늘 날짜: ${date}`);
    expect(run.prompt).toMatch(/오늘 일정:\n- \d{2}:\d{2} · 아침 회의/);
    expect(run.argv.slice(run.argv.indexOf("--permission-mode"), run.argv.indexOf("--permission-mode") + 2)).toEqual([
      "--permission-mode",
      "acceptEdits",
    ]);
    expect(await until(toasts, (t) => t.some((x) => x.includes(`데일리 노트를 작성했어요 → ${path}`)), 20_000)).toEqual(
      expect.arrayContaining([expect.stringContaining(path)]),
    );
  }, 180_000);

  it("runs a to-do with an agent from its row: a task of the hub, started by the claude profile", async () => {
    if (!(await js<boolean>(s, "return !!document.querySelector(arguments[0])", [group])))
      await js(s, "document.querySelector('.orv-statusbar__reminders').click(); return true;");
    const title = "치과 조사해서 정리 [다음 주]";
    const row = `${group} .orv-todo__item`;
    expect(await shows(s, row, 20_000)).toBe(true);
    expect(
      await js<boolean>(
        s,
        `const item = [...document.querySelectorAll(arguments[0])].find((e) => e.textContent.includes(arguments[1]));
         const run = item?.querySelector('[data-act="run"]'); run?.click(); return !!run;`,
        [row, title],
      ),
    ).toBe(true);
    const tasks = () =>
      js<Array<{ title: string; detail: string; origin?: string; sourceKey?: string; status: string }>>(
        s,
        "return JSON.parse(localStorage.getItem(arguments[0]) ?? '[]')",
        [`orvane:workspace-tasks:${folder}`],
      );
    const made = await until(tasks, (list) => list.some((t) => t.title === title), 20_000);
    expect(made.find((t) => t.title === title)).toMatchObject({
      origin: "focus",
      sourceKey: `focus:reminder:${title}`,
      detail: expect.stringContaining(`미리알림: ${title} · Errands`),
    });
    expect(await until(toasts, (t) => t.includes("Task queued for execution"), 20_000)).toContain("Task queued for execution");
    // the automatic start hands it to the CLI agent
    expect(
      await until(
        () => allRuns().filter((r) => r.prompt.includes(title)).length,
        (n) => n > 0,
        60_000,
      ),
    ).toBeGreaterThan(0);
  }, 180_000);
});
