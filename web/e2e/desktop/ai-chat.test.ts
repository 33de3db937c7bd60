// The AI chat in the real application under Xvfb, against the fake provider on 127.0.0.1: the
// status bar's chat chip opens the panel beside the workspace; a reply that calls create_note and
// then delete_note creates the note, asks before the deletion, and "Run" deletes the old one;
// the provider is given the results of both calls in one tool turn. A later reply that calls
// create_skill stores the skill and writes its export and the CLI agents' skill folders.
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { startFakeAi, type FakeAi } from "../fake-ai.mjs";

import { openFolder, shows } from "./steps";
import { until, useApp } from "./webdriver";

describe("the AI chat on the desktop", () => {
  const base = mkdtempSync(join(tmpdir(), "orvane-desktop-chat-"));
  const root = join(base, "ws").normalize("NFC");
  mkdirSync(root);
  writeFileSync(join(root, "Old.md"), "# Old\n\nto go\n");
  const app = useApp();
  let fake: FakeAi;

  beforeAll(async () => {
    fake = await startFakeAi();
  });
  afterAll(async () => {
    await fake?.stop();
    rmSync(base, { recursive: true, force: true });
  });

  const js = <T>(script: string, args: unknown[] = []) => app.session.execute<T>(script, args);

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
        [`orvane:ai-settings:${root}`]: JSON.stringify({
          profiles: [{ id: "default", name: "GPT", provider: "openai", apiKey: "sk-fake", model: "gpt-4o-mini" }],
          selectedId: "default",
        }),
      },
      shows: ".orv-statusbar__chat",
      ms: 15_000,
    });
    await js(`document.querySelector(".orv-statusbar__chat").click(); return true;`);
    expect(await shows(app.session, ".orv-rightpanel .orv-chat textarea", 10_000)).toBe(true);
    await js(
      `const box = document.querySelector(".orv-chat textarea");
       Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set.call(box, "make a note and remove Old");
       box.dispatchEvent(new Event("input", { bubbles: true }));
       return true;`,
    );
    await js(`document.querySelector(".orv-chat__send").click(); return true;`);
    expect(await shows(app.session, ".orv-chat__confirm", 20_000)).toBe(true);
    expect(existsSync(join(root, "Made.md"))).toBe(true);
    expect(existsSync(join(root, "Old.md"))).toBe(true);
    const asking = await js<string>(`return document.querySelector(".orv-chat__confirm").textContent;`);
    expect(asking).toContain("This is an irreversible action:");
    expect(asking).toContain("삭제 · Old.md");
    await js(`document.querySelector(".orv-chat__yes").click(); return true;`);
    const answer = await until(
      () => js<string>(`return document.querySelector(".orv-chat__msg--assistant")?.textContent ?? "";`),
      (t) => t.includes("removed Old"),
      20_000,
    );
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
});
