// The agent hub in the real application under Xvfb: with getting started done the rail shows
// "Agents", which opens the hub at "AI Advising"; a question of the folder's decisions file is
// answered in the Log with Ctrl+Enter and the answer reaches the file; a task added in Tasks
// moves across the board to "Done".
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { afterAll, describe, expect, it } from "vitest";

import { openFolder } from "./steps";
import { until, useApp } from "./webdriver";

const CONTROL = "\uE009";
const ENTER = "\uE007";
const RELEASE = "\uE000";

const envelope = (updatedAt: number, data: unknown) => `${JSON.stringify({ version: 1, updatedAt, device: "web", data }, null, 2)}\n`;

describe("the agent hub on the desktop", () => {
  const folder = mkdtempSync(join(tmpdir(), "orvane-desktop-agenthub-"));
  writeFileSync(join(folder, "Note.md"), "# Note\n");
  mkdirSync(join(folder, ".orvane"));
  const written = Date.now() - 60_000;
  writeFileSync(
    join(folder, ".orvane", "decisions.json"),
    envelope(written, [
      { id: "d1", question: "Which day should the launch be?", detail: "", kind: "free", choices: [], answer: "", status: "pending", report: false, createdAt: new Date(written).toISOString(), updatedAt: written },
    ]),
  );
  const app = useApp();
  afterAll(() => rmSync(folder, { recursive: true, force: true }));
  const js = <T>(script: string, args: unknown[] = []) => app.session.execute<T>(script, args);
  const clickText = (scope: string, label: string) =>
    js<boolean>(
      `const b = [...document.querySelectorAll(arguments[0] + " button")].find((x) => x.textContent === arguments[1]);
       if (!b) return false; b.click(); return true;`,
      [scope, label],
    );
  const stored = <T>(key: string) => js<string | null>(`return localStorage.getItem(arguments[0]);`, [key]).then((v) => (v == null ? null : (JSON.parse(v) as T)));

  it("opens from the rail, answers a decision in the Log and moves a new task across the board", async () => {
    await openFolder(app.session, folder, {
      shows: '[data-rail="agents"]',
      storage: { [`orvane:onboarding:${folder}`]: JSON.stringify({ dismissed: true, aiAutoDefaulted: false }), "orvane:lang": "en" },
    });
    expect(await js<number>(`return document.querySelectorAll('[data-rail="onboarding"]').length;`)).toBe(0);
    await app.session.click(await app.session.find('[data-rail="agents"]'));
    expect(await until(() => js<string | null>(`return document.querySelector(".orv-hub")?.dataset.openSection ?? null;`), (s) => s != null)).toBe("advising");

    // the Log: the question from the file, answered with Ctrl+Enter
    await app.session.click(await app.session.find('.orv-hub__navitem[data-section="log"]'));
    const field = await until(
      () => app.session.find('[data-decision="d1"] textarea').catch(() => null),
      (v) => v != null,
    );
    await app.session.sendKeys(field!, `Next Friday${CONTROL}${ENTER}${RELEASE}`);
    const answered = await until(
      () => stored<Array<{ id: string; status: string; answer: string }>>(`orvane:workspace-decisions:${folder}`),
      (list) => list?.[0]?.status === "answered",
    );
    expect(answered![0]).toMatchObject({ status: "answered", answer: "Next Friday" });
    const file = await until(
      () => JSON.parse(readFileSync(join(folder, ".orvane", "decisions.json"), "utf8")) as { updatedAt: number; data: Array<{ status: string }> },
      (f) => f.updatedAt > written,
      10_000,
    );
    expect(file.data[0].status).toBe("answered");
    // nothing pending: the decision list is gone
    expect(await until(() => js<number>(`return document.querySelectorAll('[aria-label="Needs your answer"]').length;`), (n) => n === 0)).toBe(0);

    // Tasks: one added through the form, then moved lane by lane to Done
    await app.session.click(await app.session.find('.orv-hub__navitem[data-section="task"]'));
    expect(await clickText(".orv-hub__head", "Add task")).toBe(true);
    const title = await until(() => app.session.find('.orv-hub__taskform input').catch(() => null), (v) => v != null);
    await app.session.sendKeys(title!, "Write the release notes");
    expect(await clickText(".orv-hub__taskform", "Add")).toBe(true);
    const column = () =>
      js<string | null>(`return [...document.querySelectorAll(".orv-hub__task")].find((c) => c.textContent.includes("Write the release notes"))?.closest("[data-column]")?.dataset.column ?? null;`);
    expect(await until(column, (c) => c != null)).toBe("todo");
    for (const next of ["doing", "done"]) {
      await js(`[...document.querySelectorAll(".orv-hub__task")].find((c) => c.textContent.includes("Write the release notes")).querySelector('[aria-label="Move to the next column"]').click(); return true;`);
      expect(await until(column, (c) => c === next)).toBe(next);
    }
    const tasks = await stored<Array<{ title: string; status: string }>>(`orvane:workspace-tasks:${folder}`);
    expect(tasks?.map((t) => [t.title, t.status])).toEqual([["Write the release notes", "done"]]);
  }, 90_000);
});
