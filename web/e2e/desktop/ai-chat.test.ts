// The AI chat in the real application under Xvfb, against the fake provider on 127.0.0.1 and the
// fake agent CLI installed as claude in a private home: the status bar's chat chip opens the panel
// beside the workspace; a reply that calls create_note and then delete_note creates the note, asks
// before the deletion, and "Run" deletes the old one; the provider is given the results of both
// calls in one tool turn. With the CLI profile, the agent's one-line ORVANE_TOOL_CALL runs the app's
// tool and the next run resumes the agent's session with the result. The rail's global chat routes
// a message naming the second known workspace there. A reply that calls create_skill stores the
// skill and writes its export and the CLI agents' skill folders.
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, symlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { startFakeAi, type FakeAi } from "../fake-ai.mjs";

import { openFolder, shows } from "./steps";
import { until, useApp } from "./webdriver";

const line = (o: unknown) => ({ out: `${JSON.stringify(o)}\n` });
const claudeSays = (session: string, text: string) => [
  line({ type: "system", subtype: "init", session_id: session }),
  line({ type: "assistant", session_id: session, message: { content: [{ type: "text", text }] } }),
  line({ type: "result", subtype: "success", is_error: false, result: text, session_id: session }),
];

describe("the AI chat on the desktop", () => {
  const base = mkdtempSync(join(tmpdir(), "orvane-desktop-chat-"));
  const root = join(base, "ws").normalize("NFC");
  const travel = join(base, "Travel").normalize("NFC");
  mkdirSync(root);
  mkdirSync(travel);
  writeFileSync(join(root, "Old.md"), "# Old\n\nto go\n");
  // the fake claude: its first run asks for create_folder (one of the tools a CLI agent is
  // offered; it writes notes itself), a resumed run answers
  const home = join(base, "home");
  mkdirSync(join(home, ".local", "bin"), { recursive: true });
  symlinkSync(fileURLToPath(new URL("../../../src/testing/fake_agent.py", import.meta.url)), join(home, ".local", "bin", "claude"));
  const argvLog = join(base, "argv.jsonl");
  const scenario = join(base, "scenario.json");
  const toolCall = 'ORVANE_TOOL_CALL {"name":"create_folder","arguments":{"relPath":"Agent made"}}';
  writeFileSync(
    scenario,
    JSON.stringify([
      { log_argv: argvLog },
      { if_arg: { arg: "--resume", then: claudeSays("cli-s1", "The note Agent made is there."), else: claudeSays("cli-s1", toolCall) } },
    ]),
  );
  const app = useApp({ HOME: home, SHELL: "", ORVANE_FAKE_AGENT: scenario });
  let fake: FakeAi;

  beforeAll(async () => {
    fake = await startFakeAi();
  });
  afterAll(async () => {
    await fake?.stop();
    rmSync(base, { recursive: true, force: true });
  });

  const js = <T>(script: string, args: unknown[] = []) => app.session.execute<T>(script, args);
  const typeAndSend = async (text: string) => {
    await js(
      `const box = document.querySelector(".orv-chat textarea");
       Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set.call(box, arguments[0]);
       box.dispatchEvent(new Event("input", { bubbles: true }));
       return true;`,
      [text],
    );
    await js(`document.querySelector(".orv-chat__send").click(); return true;`);
  };
  const lastAnswer = (part: string, ms = 20_000) =>
    until(
      () => js<string>(`return [...document.querySelectorAll(".orv-chat__msg--assistant")].pop()?.textContent ?? "";`),
      (t) => t.includes(part),
      ms,
    );
  const profiles = {
    profiles: [
      { id: "default", name: "GPT", provider: "openai", apiKey: "sk-fake", model: "gpt-4o-mini" },
      { id: "cli", name: "Claude", provider: "claude-cli", apiKey: "", model: "", agentApprovalMode: "full-auto" },
    ],
    selectedId: "default",
  };

  it("runs the model's tool calls, asking before the deletion", async () => {
    fake.script(
      {
        toolCalls: [
          { id: "c1", name: "create_note", arguments: { name: "Made", content: "made by the chat" } },
          { id: "c2", name: "delete_note", arguments: { relPath: "Old.md" } },
        ],
      },
      { text: "I made **Made** and removed Old." },
    );
    await openFolder(app.session, root, {
      storage: {
        "orvane:service-addresses": JSON.stringify({ openaiApi: fake.url }),
        [`orvane:ai-settings:${root}`]: JSON.stringify(profiles),
        "orvane:workspace-recents": JSON.stringify([root, travel]),
      },
      shows: ".orv-statusbar__chat",
      ms: 15_000,
    });
    await js(`document.querySelector(".orv-statusbar__chat").click(); return true;`);
    expect(await shows(app.session, ".orv-rightpanel .orv-chat textarea", 10_000)).toBe(true);
    await typeAndSend("make a note and remove Old");
    expect(await shows(app.session, ".orv-chat__confirm", 20_000)).toBe(true);
    expect(existsSync(join(root, "Made.md"))).toBe(true);
    expect(existsSync(join(root, "Old.md"))).toBe(true);
    const asking = await js<string>(`return document.querySelector(".orv-chat__confirm").textContent;`);
    expect(asking).toContain("This is an irreversible action:");
    expect(asking).toContain("삭제 · Old.md");
    await js(`document.querySelector(".orv-chat__yes").click(); return true;`);
    const answer = await lastAnswer("removed Old");
    expect(answer).toContain("I made Made and removed Old.");
    expect(existsSync(join(root, "Old.md"))).toBe(false);
    const states = await js<string[]>(`return [...document.querySelectorAll(".orv-chat__tool")].map((t) => t.dataset.tool + ":" + t.dataset.state);`);
    expect(states).toEqual(["create_note:done", "delete_note:done"]);

    const asked = fake.requests.filter((r) => r.path === "/v1/chat/completions");
    expect(asked).toHaveLength(2);
    expect(asked[0].body.tools.map((t: { function: { name: string } }) => t.function.name)).toContain("web_search");
    const results = (asked[1].body.messages as Array<{ role: string; tool_call_id?: string; content: string }>).filter((m) => m.role === "tool");
    expect(results.map((m) => [m.tool_call_id, m.content])).toEqual([
      ["c1", 'Created note "Made.md".'],
      ["c2", 'Deleted note "Old.md".'],
    ]);
  }, 120_000);

  it("creates a skill through the chat, with its export and CLI skill folders", async () => {
    fake.reset();
    fake.script(
      { toolCalls: [{ id: "s1", name: "create_skill", arguments: { name: "Meeting notes", description: "After meetings", body: "Write minutes" } }] },
      { text: "The skill is ready." },
    );
    await js(
      `const box = document.querySelector(".orv-chat textarea");
       Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set.call(box, "make a meeting-notes skill");
       box.dispatchEvent(new Event("input", { bubbles: true }));
       return true;`,
    );
    await js(`document.querySelector(".orv-chat__send").click(); return true;`);
    await until(
      () => js<string>(`return [...document.querySelectorAll(".orv-chat__msg--assistant")].map((m) => m.textContent).join(" ");`),
      (t) => t.includes("The skill is ready."),
      20_000,
    );
    const asked = fake.requests.filter((r) => r.path === "/v1/chat/completions");
    const result = (asked[1].body.messages as Array<{ role: string; tool_call_id?: string; content: string }>).find((m) => m.tool_call_id === "s1");
    expect(result?.content).toMatch(/^Created skill "Meeting notes" \(id [^)]+\)\.$/);
    const folder = (dir: string) =>
      until(
        async () => (existsSync(join(root, dir)) ? readdirSync(join(root, dir)) : []),
        (names) => names.length > 0,
        10_000,
      );
    const exported = await folder(".orvane/skills");
    expect(exported).toHaveLength(1);
    expect(exported[0]).toMatch(/^meeting-notes-.{8}\.md$/);
    expect(readFileSync(join(root, ".orvane/skills", exported[0]), "utf8")).toContain("Write minutes");
    for (const dir of [".claude/skills", ".codex/skills"]) {
      const names = await folder(dir);
      expect(names).toEqual([exported[0].replace(/\.md$/, "")]);
      expect(readFileSync(join(root, dir, names[0], "SKILL.md"), "utf8")).toContain("# Meeting notes");
    }
  }, 60_000);

  it("runs the app tool a CLI agent asks for and resumes its session with the result", async () => {
    await js(
      `const pick = document.querySelector(".orv-chat__profile");
       Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set.call(pick, "cli");
       pick.dispatchEvent(new Event("change", { bubbles: true }));
       document.querySelector(".orv-chat__tabNew").click();
       return true;`,
    );
    await until(
      () => js<string>(`return document.querySelector(".orv-chat__model")?.textContent ?? "";`),
      (t) => t.includes("Claude"),
      5_000,
    );
    await typeAndSend("make a note through the agent");
    expect(await lastAnswer("Agent made is there", 30_000)).toContain("The note Agent made is there.");
    expect(statSync(join(root, "Agent made")).isDirectory()).toBe(true);
    const runs = readFileSync(argvLog, "utf8")
      .trim()
      .split("\n")
      .map((l) => JSON.parse(l) as string[]);
    expect(runs).toHaveLength(2);
    expect(runs[0]).not.toContain("--resume");
    expect(runs[0][runs[0].indexOf("-p") + 1]).toContain("ORVANE_TOOL_CALL {");
    expect(runs[0]).toContain("--dangerously-skip-permissions");
    expect(runs[1].slice(runs[1].indexOf("--resume"), runs[1].indexOf("--resume") + 2)).toEqual(["--resume", "cli-s1"]);
    expect(runs[1][runs[1].indexOf("-p") + 1]).toMatch(/^ORVANE_TOOL_RESULT\nname: create_folder\nstatus: ok\n/);
    const states = await js<string[]>(`return [...document.querySelectorAll(".orv-chat__tool")].map((t) => t.dataset.tool + ":" + t.dataset.state);`);
    expect(states).toEqual(["create_folder:done"]);

    // the session's next message continues the agent's session, without the preamble again
    await typeAndSend("and once more");
    await until(
      () => js<number>(`return document.querySelectorAll(".orv-chat__msg--assistant").length;`),
      (n) => n === 2,
      30_000,
    );
    const third = readFileSync(argvLog, "utf8").trim().split("\n").map((l) => JSON.parse(l) as string[])[2];
    expect(third.slice(third.indexOf("--resume"), third.indexOf("--resume") + 2)).toEqual(["--resume", "cli-s1"]);
    const prompt = third[third.indexOf("-p") + 1];
    expect(prompt.endsWith("and once more")).toBe(true);
    expect(prompt).not.toContain("ORVANE_TOOL_CALL {");
  }, 120_000);

  it("routes a global-chat message naming the second workspace there", async () => {
    fake.reset();
    fake.script(
      { toolCalls: [{ id: "r1", name: "select_workspace", arguments: { workspaceId: travel, folderRoot: travel, confidence: "high", reason: "The request names Travel." } }] },
      { toolCalls: [{ id: "c3", name: "create_note", arguments: { name: "Trip", content: "pack the bags" } }] },
      { text: "Trip is in Travel." },
    );
    await js(
      `const pick = document.querySelector(".orv-chat__profile");
       Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set.call(pick, "default");
       pick.dispatchEvent(new Event("change", { bubbles: true }));
       document.querySelector('[data-rail="global-chat"]').click();
       return true;`,
    );
    await until(
      () => js<string>(`return document.querySelector(".orv-rightpanel .orv-chat__title")?.textContent ?? "";`),
      (t) => t !== "" && t !== "AI",
      10_000,
    );
    await typeAndSend("Put a note called Trip in Travel");
    expect(await lastAnswer("Trip is in Travel.")).toContain("Trip is in Travel.");
    expect(readFileSync(join(travel, "Trip.md"), "utf8")).toContain("pack the bags");
    expect(existsSync(join(root, "Trip.md"))).toBe(false);
    const route = await js<string>(`return document.querySelector('.orv-chat__tool[data-tool="select_workspace"]')?.textContent ?? "";`);
    expect(route).toContain("워크스페이스 선택 · Travel");
    const asked = fake.requests.filter((r) => r.path === "/v1/chat/completions");
    expect(asked).toHaveLength(3);
    expect(asked[0].body.tools.map((t: { function: { name: string } }) => t.function.name)).toEqual(["select_workspace"]);
    expect(asked[0].body.max_tokens ?? asked[0].body.max_completion_tokens).toBe(400);
    expect(JSON.stringify(asked[0].body.messages)).toContain(travel);
    expect(asked[1].body.messages[0].content).toContain('chose the workspace "Travel"');
  }, 120_000);
});
