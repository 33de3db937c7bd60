// The hub's Scheduled section and its Log's running tasks in the real application under Xvfb,
// with a private XDG_CONFIG_HOME and the stand-in claude of the task-run tests: "Launch at login"
// writes the XDG autostart entry and removes it; "Run now" runs a direct-prompt schedule through
// the CLI and its card shows "Last:" with "ok"; a task run in "ask" mode waits on its tool request
// in "Running tasks" until it is allowed there, then finishes.
import { chmodSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { bundle } from "../bundle";
import { openFolder } from "./steps";
import { inPage, until, useApp } from "./webdriver";

const web = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const base = mkdtempSync(join(tmpdir(), "orvane-desktop-hubscreens-"));
const home = join(base, "home");
const root = join(base, "ws");
const claude = join(home, ".local", "bin", "claude");
mkdirSync(dirname(claude), { recursive: true });
copyFileSync(join(web, "e2e", "fixtures", "task-claude.py"), claude);
chmodSync(claude, 0o755);
mkdirSync(join(root, ".orvane"), { recursive: true });
writeFileSync(join(root, "Note.md"), "# Note\n");
const created = new Date().toISOString();
writeFileSync(
  join(root, ".orvane", "schedules.json"),
  `${JSON.stringify({
    version: 1,
    updatedAt: Date.now() - 60_000,
    device: "web",
    data: [
      {
        id: "direct",
        name: "Morning notes",
        prompt: "Tidy the login note",
        cadence: { kind: "daily", time: "09:00" },
        enabled: true,
        aiProfileId: "cli",
        createdAt: created,
        updatedAt: 1,
        // far ahead: only "Run now" starts it
        nextRunAt: Date.now() + 30 * 86_400_000,
      },
    ],
  })}\n`,
);

describe("the hub's schedules and running tasks on the desktop", () => {
  const desk = useApp({ HOME: home, SHELL: "" });
  afterAll(() => rmSync(base, { recursive: true, force: true }));
  const js = <T>(script: string, args: unknown[] = []) => desk.session.execute<T>(script, args);
  const element = async (selector: string) =>
    (await until(
      () => desk.session.find(selector).catch(() => null),
      (v) => v != null,
    ))!;
  const entry = () => join(desk.env.XDG_CONFIG_HOME, "autostart", "ORVANE.desktop");

  beforeAll(async () => {
    await openFolder(desk.session, root, {
      shows: '[data-rail="agents"]',
      storage: {
        [`orvane:onboarding:${root}`]: JSON.stringify({ dismissed: true, aiAutoDefaulted: false }),
        "orvane:lang": "en",
        [`orvane:ai-settings:${root}`]: JSON.stringify({
          profiles: [{ id: "cli", name: "Claude", provider: "claude-cli", apiKey: "", model: "", agentApprovalMode: "ask" }],
          selectedId: "cli",
        }),
      },
    });
  });

  it("switches launching at login on and off, and runs a schedule now to ok", async () => {
    await desk.session.click(await element('[data-rail="agents"]'));
    await desk.session.click(await element('.orv-hub__navitem[data-section="scheduled"]'));
    await element('[data-schedule="direct"]');
    expect(await js<string>(`return document.querySelector('[data-schedule="direct"] [data-last]').textContent;`)).toBe("Last: Not run yet");
    expect(await js<boolean>(`return document.body.textContent.includes("require the desktop app to be resident");`)).toBe(false);

    // the switch reads the entry's absence, writes it and removes it again
    const checked = () => js<boolean | null>(`const s = document.querySelector("[data-autostart]"); return s && !s.disabled ? s.checked : null;`);
    expect(await until(checked, (v) => v !== null)).toBe(false);
    expect(existsSync(entry())).toBe(false);
    await js(`document.querySelector("[data-autostart]").click(); return true;`);
    expect(await until(checked, (v) => v === true)).toBe(true);
    expect(readFileSync(entry(), "utf8")).toContain("--autostart-hidden");
    await js(`document.querySelector("[data-autostart]").click(); return true;`);
    expect(await until(checked, (v) => v === false)).toBe(false);
    expect(existsSync(entry())).toBe(false);

    // run now: the button waits while the run goes, and the card ends with the result
    await js(`document.querySelector('[data-schedule="direct"] [data-act="run-now"]').click(); return true;`);
    const last = await until(
      () => js<string>(`return document.querySelector('[data-schedule="direct"] [data-last]')?.textContent ?? "";`),
      (t) => t.endsWith("ok") || t.endsWith("error") || t.endsWith("skipped"),
      30_000,
    );
    expect(last).toMatch(/^Last: \d{4}-\d\d-\d\d \d\d:\d\dok$/);
    expect(await js<boolean>(`return document.querySelector('[data-schedule="direct"] [data-act="run-now"]').disabled;`)).toBe(false);
    // the stand-in did the work in the workspace folder
    expect(readFileSync(join(root, "src", "login.ts"), "utf8")).toContain("30 * 60 * 1000");
  }, 60_000);

  it("lets a task run in ask mode finish once its tool request is allowed in Running tasks", async () => {
    const code = await bundle("e2e/harness/task-runs.ts", "TaskRuns");
    await js(`const s = document.createElement("script"); s.textContent = arguments[0]; document.head.appendChild(s); return true;`, [code]);
    await inPage(
      desk.session,
      `const H = window.TaskRuns; const root = ${JSON.stringify(root)};
       const task = H.addTask(root, { title: "Check the login note" });
       window.__askRun = H.taskRunner().run(root, task).then(() => H.readTasks(root).find((t) => t.id === task.id).status);
       return true;`,
    );
    await desk.session.click(await element('.orv-hub__navitem[data-section="log"]'));
    const prompt = await until(
      () => js<string>(`return document.querySelector("[data-prompt]")?.textContent ?? "";`),
      (t) => t.includes("Bash"),
      30_000,
    );
    expect(prompt).toContain("pnpm run test");
    await js(`document.querySelector('[data-prompt] [data-act="allow"]').click(); return true;`);
    const status = await inPage<string>(desk.session, `return await window.__askRun;`);
    expect(status).toBe("done");
    expect(await js<number>(`return document.querySelectorAll("[data-prompt]").length;`)).toBe(0);
    const logged = await until(
      () => js<string>(`return document.querySelector('[aria-label="Running tasks"]')?.textContent ?? "";`),
      (t) => t.includes("Check the login note"),
    );
    expect(logged).toContain("Check the login note");
  }, 90_000);
});
