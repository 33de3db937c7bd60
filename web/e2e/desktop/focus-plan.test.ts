// The focus plan in the real application under Xvfb, with a claude-cli profile and the stand-in
// CLI (e2e/fixtures/agent-cli.py) as `claude`: the toast's "Execute with an agent" on the folder's
// recent note opens "Ready to run", whose candidates come from a plan-mode claude run told to use
// no tools; picking one and "Run" makes a proposed "focus:" task of the note, queued and started.
import { chmodSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { afterAll, describe, expect, it } from "vitest";

import { consent } from "./eds";
import { openFolder } from "./steps";
import { until, useApp } from "./webdriver";

const web = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const base = mkdtempSync(join(tmpdir(), "orvane-focus-plan-"));
const home = join(base, "home");
mkdirSync(join(home, ".local", "bin"), { recursive: true });
copyFileSync(join(web, "e2e", "fixtures", "agent-cli.py"), join(home, ".local", "bin", "claude"));
chmodSync(join(home, ".local", "bin", "claude"), 0o755);
writeFileSync(
  join(home, "agent-cli-answer.txt"),
  JSON.stringify({
    tasks: [
      { title: "Summarise the plan note", detail: "A short summary at the top", priority: "high" },
      { title: "Turn the plan into a checklist", detail: "One line per step", priority: "medium" },
    ],
    questions: [],
  }),
);

interface Task {
  id: string;
  title: string;
  status: string;
  origin?: string;
  sourceKey?: string;
  detail?: string;
}

describe("the focus plan on the desktop", () => {
  const folder = join(base, "Notes");
  mkdirSync(folder);
  writeFileSync(join(folder, "Plan.md"), "# Plan\n\n- [ ] Draft the budget memo\n");
  const app = useApp({ HOME: home });
  afterAll(() => rmSync(base, { recursive: true, force: true }));
  const js = <T>(script: string, args: unknown[] = []) => app.session.execute<T>(script, args);
  const clickText = (scope: string, label: string) =>
    js<boolean>(
      `const b = [...document.querySelectorAll(arguments[0] + " button")].find((x) => x.textContent.trim() === arguments[1]);
       if (!b) return false; b.click(); return true;`,
      [scope, label],
    );

  it("plans the note's item with a read-only claude run and starts the chosen task", async () => {
    consent(app.env.XDG_DATA_HOME, "denied");
    await openFolder(app.session, folder, {
      shows: '[data-testid="focus-chip"]',
      ms: 30_000,
      storage: {
        "orvane:lang": "en",
        [`orvane:onboarding:${folder}`]: JSON.stringify({ dismissed: true, aiAutoDefaulted: false }),
        [`orvane:ai-settings:${folder}`]: JSON.stringify({
          profiles: [{ id: "cli", name: "Claude", provider: "claude-cli", apiKey: "", model: "" }],
          selectedId: "cli",
        }),
        [`orvane:workspace-settings:${folder}`]: JSON.stringify({ workTrendEnabled: false }),
      },
    });
    await app.session.click(await app.session.find('[data-testid="focus-chip"]'));
    const row = '[data-testid="focus-toast"] [data-source="note"]';
    // the agenda's first pass came after 30 s once on a loaded clean clone
    await until(
      () => js<boolean>(`return !!document.querySelector(arguments[0]);`, [row]),
      (v) => v,
      60_000,
    );
    expect(await clickText(row, "▶ Execute with an agent")).toBe(true);
    const dialog = '[data-testid="plan-dialog"]';
    await until(
      () => js<number>(`return document.querySelectorAll(arguments[0] + " input[type=radio]").length;`, [dialog]),
      (n) => n === 2,
      60_000,
    );
    const calls = readFileSync(join(home, "agent-cli-calls.jsonl"), "utf8")
      .trim()
      .split("\n")
      .map((l) => JSON.parse(l) as { program: string; argv: string[]; cwd: string });
    const planRun = calls.find((c) => c.argv.includes("-p") && c.argv[c.argv.indexOf("-p") + 1].includes("Draft the budget memo"))!;
    expect(planRun.cwd).toBe(folder);
    expect(planRun.argv.slice(planRun.argv.indexOf("--permission-mode"), planRun.argv.indexOf("--permission-mode") + 2)).toEqual([
      "--permission-mode",
      "plan",
    ]);
    expect(planRun.argv[planRun.argv.indexOf("-p") + 1]).toContain("어떤 도구도 사용하지 말고");

    await js(`document.querySelectorAll(arguments[0] + " input[type=radio]")[1].click(); return true;`, [dialog]);
    expect(await clickText(dialog, "Run")).toBe(true);
    await until(
      () => js<boolean>(`return !document.querySelector(arguments[0]);`, [dialog]),
      (v) => v,
      10_000,
    );
    const tasks = await until(
      () => js<Task[]>(`return JSON.parse(localStorage.getItem(arguments[0]) ?? "[]");`, [`orvane:workspace-tasks:${folder}`]),
      (list) => list.some((t) => t.title === "Turn the plan into a checklist"),
      20_000,
    );
    const task = tasks.find((t) => t.title === "Turn the plan into a checklist")!;
    expect(task).toMatchObject({ origin: "focus", sourceKey: `focus:note:${folder}:Plan.md` });
    expect(task.detail).toContain(`근거 노트: Plan (Plan.md)`);
    // queued and started: its run log appears
    await until(
      () => js<boolean>(`return (localStorage.getItem(arguments[0]) ?? "").includes(arguments[1]);`, [`orvane:task-run-logs:${folder}`, task.id]),
      (v) => v,
      60_000,
    );
    expect(existsSync(join(home, "agent-cli-calls.jsonl"))).toBe(true);
  }, 240_000);
});
