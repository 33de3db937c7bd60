// The focus agenda in the real application under Xvfb, over a private Evolution Data Server whose
// task list "Errands" holds two overdue to-dos and whose calendar has an event starting now: the
// scheduled run 5 s after start posts one "Do now" notification (the tests' notification server
// records it), a rebuild of the same items posts none, and "Edit with AI" in the status bar's toast
// moves a reminder's due time in EDS (the fake provider answers the new time).
import { type ChildProcessWithoutNullStreams, spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { createInterface } from "node:readline";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { startFakeAi, type FakeAi, type FakeAiRequest } from "../fake-ai.mjs";
import { consent as writeConsent, privateEds } from "./eds";
import { invoke, openFolder } from "./steps";
import { exe, until, useApp } from "./webdriver";

const eds = privateEds([["list-errands", "Errands", "Task List"]]);
const systemText = (r: FakeAiRequest): string =>
  (r.body.messages as Array<{ role: string; content: string }>).find((m) => m.role === "system")?.content ?? "";

interface Reminder {
  id: string;
  title: string;
  dueIso?: string;
}

describe("the focus agenda on the desktop", () => {
  const base = mkdtempSync(join(tmpdir(), "orvane-focus-"));
  const folder = join(base, "Errands");
  mkdirSync(folder);
  writeFileSync(join(folder, "Plan.md"), "# Plan\n\n- [ ] Draft the **budget** memo\n");
  let fake: FakeAi;
  let server: ChildProcessWithoutNullStreams;
  const notices: Array<{ summary: string; body: string }> = [];
  beforeAll(() => eds.start(), 120_000);
  beforeAll(async () => {
    // on the private EDS's session bus, the one the application posts to
    server = spawn(join(dirname(exe), "orvane_fake_notifications"), [], { stdio: "pipe", env: { ...process.env, ...eds.env } });
    await new Promise<void>((resolve, reject) => {
      server.once("exit", (code) => reject(new Error(`notification server ended: ${code}`)));
      createInterface({ input: server.stdout }).on("line", (line) => (line === "ready" ? resolve() : notices.push(JSON.parse(line))));
    });
    fake = await startFakeAi();
    fake.answerWith((r) => {
      const system = systemText(r);
      if (system.includes("미리알림 하나를 고치는")) return { text: '{"due": "2031-01-02T15:00", "summary": "Moved to Jan 2, 15:00"}' };
      if (system.includes("본인의 일인지")) return { text: "[]" };
      return { text: "[]" };
    });
    await eds.peer("add-task", "Errands", "Pay rent", "20200105T090000Z");
    await eds.peer("add-task", "Errands", "Call the bank", "20200106T090000Z");
  }, 120_000);
  afterAll(() => {
    fake?.stop();
    server?.stdin.end();
    eds.stop();
    rmSync(base, { recursive: true, force: true });
  });
  const app = useApp(eds.env);
  const js = <T>(script: string, args: unknown[] = []) => app.session.execute<T>(script, args);

  it("notifies once for the agenda's items and moves a reminder's due time with Edit with AI", async () => {
    writeConsent(app.env.XDG_DATA_HOME, "authorized");
    const start = new Date(Date.now() - 5 * 60_000).toISOString();
    const end = new Date(Date.now() + 25 * 60_000).toISOString();
    await openFolder(app.session, folder, {
      shows: '[data-testid="focus-chip"]',
      ms: 30_000,
      storage: {
        "orvane:lang": "en",
        [`orvane:onboarding:${folder}`]: JSON.stringify({ dismissed: true, aiAutoDefaulted: false }),
        "orvane:service-addresses": JSON.stringify({ openaiApi: fake.url }),
        [`orvane:ai-settings:${folder}`]: JSON.stringify({
          profiles: [{ id: "default", name: "GPT", provider: "openai", apiKey: "sk-fake", model: "gpt-4o-mini" }],
          selectedId: "default",
        }),
        [`orvane:workspace-settings:${folder}`]: JSON.stringify({ todoListName: "Errands" }),
        "orvane:focus-agenda": null,
        "orvane:focus-dismissed": null,
      },
    });
    expect(await invoke(app.session, "calendar_create", { input: { title: "Standup", startIso: start, endIso: end } })).toMatchObject({
      id: expect.any(String),
    });
    // the scheduled run, 5 s after start
    await until(
      () => Promise.resolve(notices.length),
      (n) => n >= 1,
      60_000,
    );
    const first = notices[0];
    expect(first.summary).toMatch(/^Do now — \d+ items$/);
    expect(first.body).toContain("Pay rent");
    const agenda = await js<{
      agenda: {
        byWorkspace: Array<{ items: Array<{ id: string; title: string; reasonKind: string; action?: string }> }>;
        global: Array<{ title: string }>;
      };
    }>(`return JSON.parse(localStorage.getItem("orvane:focus-agenda"));`);
    const items = agenda.agenda.byWorkspace[0].items;
    expect(items.slice(0, 2).map((i) => i.reasonKind)).toEqual(["overdue", "overdue"]);
    expect(items.find((i) => i.title === "Plan")?.action).toBe("Draft the budget memo");

    // the toast: opening it runs the agenda again; the same ids post nothing more
    await app.session.click(await app.session.find('[data-testid="focus-chip"]'));
    await until(
      () => js<boolean>(`return !!document.querySelector('[data-testid="focus-toast"] [data-source="reminder"]');`),
      (v) => v,
      30_000,
    );
    const events = await until(
      () =>
        js<string[]>(
          `return (JSON.parse(localStorage.getItem("orvane:focus-agenda")).agenda.global ?? []).map((i) => i.reasonKind + ":" + i.title);`,
        ),
      (g) => g.length > 0,
      30_000,
    );
    expect(events).toEqual(["event-now:Standup"]);
    await new Promise((r) => setTimeout(r, 1_500));
    expect(notices).toHaveLength(1);

    // Edit with AI on "Pay rent"
    const row = '[data-testid="focus-toast"] [data-focus-id="reminder:pay rent"]';
    expect(
      await js<boolean>(
        `const b = [...document.querySelectorAll(arguments[0] + " button")].find((x) => x.textContent.trim() === "Edit with AI"); if (!b) return false; b.click(); return true;`,
        [row],
      ),
    ).toBe(true);
    const input = await app.session.find(`${row} input`);
    await app.session.sendKeys(input, "push to Jan 2 2031 3pm");
    await app.session.sendKeys(input, "\uE007");
    await until(
      () => js<string>(`return document.querySelector(arguments[0] + " [role=status]")?.textContent ?? "";`, [row]),
      (t) => t.includes("Moved"),
      30_000,
    );
    const list = await until(
      () => invoke<Reminder[]>(app.session, "reminders_fetch", { listName: "Errands" }),
      (l) =>
        Array.isArray(l) && l.some((r) => r.title === "Pay rent" && (r.dueIso ?? "").length > 0 && new Date(r.dueIso!).getUTCFullYear() === 2031),
      30_000,
    );
    const moved = new Date(list.find((r) => r.title === "Pay rent")!.dueIso!);
    expect(
      await js<number[]>(`const d = new Date(arguments[0]); return [d.getFullYear(), d.getMonth(), d.getDate(), d.getHours()];`, [
        moved.toISOString(),
      ]),
    ).toEqual([2031, 0, 2, 15]);
  }, 240_000);
});
