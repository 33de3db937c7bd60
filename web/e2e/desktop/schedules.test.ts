// Scheduled runs in the real application under Xvfb, with the main window closed (hidden): the
// fake agent CLI (src/testing/fake_agent.py) installed as `claude` in the home's tool folder runs
// on a real pseudo-terminal. A direct-prompt schedule due within a minute runs once on the shell's
// tick and records "ok" with the note the fake wrote; a two-node workflow (the CLI node, then a
// chat node on the fake provider on 127.0.0.1) hands the first result to the second prompt and
// collects the written file; a failing chat node ends its run with the provider's error.
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { startFakeAi, type FakeAi, type FakeAiRequest } from "../fake-ai.mjs";
import { openFolder } from "./steps";
import { until, useApp } from "./webdriver";

const fakeAgent = fileURLToPath(new URL("../../../src/testing/fake_agent.py", import.meta.url));
const envelope = (data: unknown) => `${JSON.stringify({ version: 1, updatedAt: Date.now() - 60_000, device: "web", data }, null, 2)}\n`;
const userText = (r: FakeAiRequest): string =>
  ((r.body.messages as Array<{ role: string; content: unknown }>).find((m) => m.role === "user")?.content as string) ?? "";

interface StoredSchedule {
  id: string;
  lastStatus?: string;
  lastError?: string;
  lastHref?: string;
  nextRunAt?: number;
}

describe("scheduled runs with the main window closed", () => {
  const home = mkdtempSync(join(tmpdir(), "orvane-desktop-schedules-"));
  mkdirSync(join(home, ".local", "bin"), { recursive: true });
  symlinkSync(fakeAgent, join(home, ".local", "bin", "claude"));
  const root = join(home, "ws");
  mkdirSync(join(root, ".orvane"), { recursive: true });
  writeFileSync(join(root, "Welcome.md"), "# Welcome\n");
  const note = join(root, "Reports", "daily.md");
  const line = (o: unknown) => ({ out: `${JSON.stringify(o)}\n` });
  // the CLI writes a note, reports its Write tool and answers
  writeFileSync(
    join(home, "scenario.json"),
    JSON.stringify([
      line({ type: "system", subtype: "init", session_id: "s-1" }),
      { write: { path: "Reports/daily.md", text: "# Daily\n" } },
      line({ type: "assistant", session_id: "s-1", message: { content: [{ type: "tool_use", name: "Write", input: { file_path: note } }] } }),
      line({ type: "assistant", session_id: "s-1", message: { content: [{ type: "text", text: "first result: Reports/daily.md" }] } }),
      line({ type: "result", subtype: "success", is_error: false, result: "first result: Reports/daily.md", session_id: "s-1" }),
    ]),
  );
  let fake: FakeAi;
  const env: Record<string, string> = { HOME: home, SHELL: "", ORVANE_FAKE_AGENT: join(home, "scenario.json"), ORVANE_TICK_MS: "2000" };
  const app = useApp(env);
  beforeAll(async () => {
    fake = await startFakeAi();
    fake.answerWith((r) =>
      userText(r).includes("현재 노드: Fail")
        ? { status: 500, body: JSON.stringify({ error: { message: "model is down" } }) }
        : { text: "second result" },
    );
  });
  afterAll(async () => {
    await fake?.stop();
    rmSync(home, { recursive: true, force: true });
  });

  it("fires due schedules once from the hidden window and records their results", async () => {
    const due = Date.now() + 20_000;
    const later = Date.now() + 3600_000;
    const cadence = { kind: "interval", everyMinutes: 60 };
    const created = new Date().toISOString();
    writeFileSync(
      join(root, ".orvane", "workflows.json"),
      envelope([
        {
          id: "wf-two",
          name: "Two nodes",
          description: "",
          diagram: "flowchart TD\n  A[Collect] --> B[Summarise]",
          executors: { A: { kind: "provider", aiProfileId: "cli" }, B: { kind: "provider", aiProfileId: "gpt" } },
          createdAt: created,
          updatedAt: 1,
        },
        {
          id: "wf-fail",
          name: "Failing",
          description: "",
          diagram: "flowchart TD\n  A[Collect] --> F[Fail]",
          executors: { A: { kind: "provider", aiProfileId: "cli" }, F: { kind: "provider", aiProfileId: "gpt" } },
          createdAt: created,
          updatedAt: 1,
        },
      ]),
    );
    writeFileSync(
      join(root, ".orvane", "schedules.json"),
      envelope([
        {
          id: "direct",
          name: "Daily digest",
          prompt: "Write the digest",
          cadence,
          enabled: true,
          aiProfileId: "cli",
          createdAt: created,
          updatedAt: 1,
          nextRunAt: due,
        },
        {
          id: "flow",
          name: "Flow",
          prompt: "Summarise the week",
          workflowId: "wf-two",
          cadence,
          enabled: true,
          createdAt: created,
          updatedAt: 1,
          nextRunAt: due,
        },
        { id: "broken", name: "Broken", prompt: "", workflowId: "wf-fail", cadence, enabled: true, createdAt: created, updatedAt: 1, nextRunAt: due },
        { id: "off", name: "Off", prompt: "never", cadence, enabled: false, aiProfileId: "cli", createdAt: created, updatedAt: 1, nextRunAt: due },
      ]),
    );
    await openFolder(app.session, root, {
      shows: ".orv-statusbar",
      storage: {
        "orvane:service-addresses": JSON.stringify({ openaiApi: fake.url }),
        [`orvane:ai-settings:${root}`]: JSON.stringify({
          profiles: [
            { id: "cli", name: "Claude", provider: "claude-cli", apiKey: "", model: "" },
            { id: "gpt", name: "GPT", provider: "openai", apiKey: "sk-fake", model: "gpt-4o-mini" },
          ],
          selectedId: "gpt",
        }),
      },
    });
    // Closed as its close button closes it: the window hidden, not its page closed (a page's
    // own window.close() leaves it without its storage, which WebKit no longer hands a closing page).
    const title = await app.session.execute<string>("return document.title");
    execFileSync("xdotool", ["search", "--onlyvisible", "--name", `^${title}$`, "windowunmap"]);
    await until(
      () => app.session.execute<string>("return document.visibilityState"),
      (s) => s === "hidden",
      5_000,
    );

    // what the hidden window wrote, as its synchronisation put it into the workspace's files
    const fileData = <T>(name: string, fallback: T): T => {
      try {
        return (JSON.parse(readFileSync(join(root, ".orvane", name), "utf8")) as { data?: T }).data ?? fallback;
      } catch {
        return fallback;
      }
    };
    const read = async () => fileData<StoredSchedule[]>("schedules.json", []);
    const schedules = await until(
      read,
      (list) => ["direct", "flow", "broken"].every((id) => ["ok", "error"].includes(list.find((s) => s.id === id)?.lastStatus ?? "")),
      90_000,
    );
    const byId = (id: string) => schedules.find((s) => s.id === id)!;
    expect(byId("direct")).toMatchObject({ lastStatus: "ok", lastHref: "Reports/daily.md" });
    expect(byId("direct").nextRunAt).toBeGreaterThan(later - 120_000);
    expect(byId("flow")).toMatchObject({ lastStatus: "ok", lastHref: "Reports/daily.md" });
    expect(byId("broken").lastStatus).toBe("error");
    expect(byId("broken").lastError).toContain("model is down");
    expect(byId("off").lastStatus).toBeUndefined();
    expect(readFileSync(note, "utf8")).toBe("# Daily\n");

    // one CLI run per schedule that has a CLI step: the direct one and the two workflows' first nodes
    const chats = fake.requests.filter((r) => r.path === "/v1/chat/completions");
    const second = chats.find((r) => userText(r).includes("현재 노드: Summarise (B)"))!;
    expect(userText(second)).toContain("선행 노드 결과:\n### A\nfirst result: Reports/daily.md");
    expect(userText(second)).toContain("전체 요청:\nSummarise the week");
    // the workflows' model nodes, once each (the master's cycle may ask the model on its own)
    expect(chats.filter((r) => userText(r).includes("현재 노드:"))).toHaveLength(2);

    const activities = await until(
      async () => {
        try {
          type Entry = { agentId: string; title: string; href?: string };
          const file = JSON.parse(readFileSync(join(root, ".orvane", "agent-activity.json"), "utf8")) as { log?: { activities?: Entry[] } };
          return file.log?.activities ?? [];
        } catch {
          return [];
        }
      },
      (list) => list.some((a) => a.title === "예약 실행 실패: Broken"),
      15_000,
    );
    const titles = activities.filter((a) => a.agentId === "scheduled").map((a) => a.title);
    expect(titles).toEqual(
      expect.arrayContaining(["예약 실행 시작: Daily digest", "예약 실행 완료: Daily digest", "Workflow 2/2: Summarise", "예약 실행 실패: Broken"]),
    );
    expect(titles.filter((t) => t === "예약 실행 시작: Daily digest")).toHaveLength(1);
    expect(activities.find((a) => a.title === "예약 실행 완료: Daily digest")?.href).toBe("Reports/daily.md");
  }, 150_000);
});
