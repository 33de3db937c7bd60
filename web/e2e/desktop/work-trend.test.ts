// The work-trend briefing in the real application under Xvfb: the workspace folder is a real git
// repository with a commit of two days ago and one of a month ago (GIT_COMMITTER_DATE and
// GIT_AUTHOR_DATE backdated), and a note written today. The check 20 s after opening finds the
// briefing due; its prompt lists the recent commit (not the old one) as data, and the fake
// provider's next steps become "trend-v2:" cards in the inbox beside the card already there,
// while the Trend tab shows the headline with its unread dot.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { startFakeAi, type FakeAi, type FakeAiRequest } from "../fake-ai.mjs";
import { consent } from "./eds";
import { openFolder } from "./steps";
import { until, useApp } from "./webdriver";

const systemText = (r: FakeAiRequest): string =>
  (r.body.messages as Array<{ role: string; content: string }>).find((m) => m.role === "system")?.content ?? "";
const userText = (r: FakeAiRequest): string =>
  (r.body.messages as Array<{ role: string; content: string }>).find((m) => m.role === "user")?.content ?? "";

const BRIEFING = {
  headline: "Parser work is rising",
  themes: [{ title: "Parser", momentum: "rising", summary: "Commits this week", evidence: [{ kind: "commit", label: "Add the parser" }] }],
  stalled: [],
  nextSteps: [
    { title: "Write parser tests", why: "The parser landed without tests", horizon: "today" },
    { title: "Document the grammar", why: "", horizon: "week" },
  ],
  memoryNotes: ["The parser is the focus this week"],
};

describe("the work-trend briefing on the desktop", () => {
  const folder = mkdtempSync(join(tmpdir(), "orvane-desktop-trend-"));
  const git = (env: Record<string, string>, ...args: string[]) =>
    execFileSync("git", ["-C", folder, ...args], { encoding: "utf8", env: { ...process.env, ...env } });
  const at = (days: number) => {
    const d = new Date(Date.now() - days * 86_400_000).toISOString();
    return { GIT_AUTHOR_DATE: d, GIT_COMMITTER_DATE: d };
  };
  let fake: FakeAi;
  const app = useApp();
  const js = <T>(script: string, args: unknown[] = []) => app.session.execute<T>(script, args);

  beforeAll(async () => {
    git({}, "init", "-q", "-b", "main");
    git({}, "config", "user.email", "desktop@orvane.test");
    git({}, "config", "user.name", "Desktop Test");
    writeFileSync(join(folder, "old.txt"), "old\n");
    git({}, "add", ".");
    git(at(30), "commit", "-q", "-m", "Set up the old scaffold");
    writeFileSync(join(folder, "parser.txt"), "parser\n");
    git({}, "add", "parser.txt");
    git(at(2), "commit", "-q", "-m", "Add the parser");
    writeFileSync(join(folder, "Notes.md"), "# Notes\n\nParser design.\n");
    fake = await startFakeAi();
    fake.answerWith((r) =>
      systemText(r).includes("작업 흐름을 정리하는") ? { text: "```json\n" + JSON.stringify(BRIEFING) + "\n```" } : { text: "[]" },
    );
  });
  afterAll(() => {
    fake?.stop();
    rmSync(folder, { recursive: true, force: true });
  });

  it("briefs on the repository's recent commits and puts the next steps into the inbox", async () => {
    // no personal data in this case: its reminders and calendar are refused at once
    consent(app.env.XDG_DATA_HOME, "denied");
    await openFolder(app.session, folder, {
      storage: {
        "orvane:lang": "en",
        [`orvane:onboarding:${folder}`]: JSON.stringify({ dismissed: true, aiAutoDefaulted: false }),
        "orvane:service-addresses": JSON.stringify({ openaiApi: fake.url }),
        [`orvane:ai-settings:${folder}`]: JSON.stringify({
          profiles: [{ id: "default", name: "GPT", provider: "openai", apiKey: "sk-fake", model: "gpt-4o-mini" }],
          selectedId: "default",
        }),
        // the master's cycle is off: its pass would replace the master's own cards, the seeded one among them
        [`orvane:workspace-settings:${folder}`]: JSON.stringify({ workTrendHour: 0, masterAgentEnabled: false }),
        [`orvane:agent-inbox:${folder}`]: JSON.stringify({
          suggestions: [
            {
              id: "master:keep",
              kind: "general",
              title: "Keep me",
              detail: "",
              priority: 5,
              status: "new",
              action: { type: "none" },
              createdAt: new Date().toISOString(),
            },
          ],
          lastRunAt: new Date().toISOString(),
        }),
      },
    });
    const cards = await until(
      () =>
        js<Array<{ id: string; title: string }>>(`return JSON.parse(localStorage.getItem(arguments[0]) ?? "{}").suggestions ?? [];`, [
          `orvane:agent-inbox:${folder}`,
        ]),
      (list) => list.some((s) => s.id.startsWith("trend-v2:")),
      90_000,
    );
    expect(cards.map((c) => c.title)).toEqual(["Write parser tests", "Document the grammar", "Keep me"]);
    const asked = fake.requests.find((r) => systemText(r).includes("작업 흐름을 정리하는"))!;
    const user = userText(asked);
    expect(user).toContain("<<<자료: 작업 신호>>>");
    expect(user).toMatch(/- \[[^\]]+\] Add the parser · 2 days ago · Desktop Test/);
    expect(user).not.toContain("Set up the old scaffold");
    expect(user).toContain("Notes");
    const store = await js<{ briefing: { headline: string }; lastRunDay: string }>(`return JSON.parse(localStorage.getItem(arguments[0]));`, [
      `orvane:work-trend:v2:${folder}`,
    ]);
    expect(store.briefing.headline).toBe("Parser work is rising");

    // the inbox's Trend tab, unread until opened
    await app.session.click(await app.session.find('[data-rail="agents"]'));
    const tab = "#orv-inbox-tab-trend";
    await until(
      () => js<boolean>(`return !!document.querySelector(arguments[0] + " .orv-inbox__dotmark");`, [tab]),
      (v) => v,
      20_000,
    );
    await app.session.click(await app.session.find(tab));
    expect(
      await until(
        () => js<string>(`return document.querySelector('[data-testid="trend-headline"]')?.textContent ?? "";`),
        (t) => t !== "",
      ),
    ).toBe("Parser work is rising");
    await until(
      () => js<boolean>(`return !document.querySelector(arguments[0] + " .orv-inbox__dotmark");`, [tab]),
      (v) => v,
      10_000,
    );
  }, 240_000);
});
