// The Discord gateway in the real application under Xvfb, its listeners pointed at a stand-in
// Discord on 127.0.0.1 and `claude` being the stand-in CLI (e2e/fixtures/agent-cli.py): an allowed
// user's message becomes one agent turn whose answer comes back as a reply to that message,
// "!reset" answers the new-conversation text, the Gateways tab reports the listener with its
// replies, and a queued agent activity reaches the channel through the bot.
import { chmodSync, copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { bundle } from "../bundle";
import { startFakeDiscord, type FakeDiscord } from "./fake-discord";
import { invoke, openFolder } from "./steps";
import { inPage, until, useApp } from "./webdriver";

const web = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const CHANNEL = "123456789012345678";
const USER = { id: "111111111111111111", username: "alice", global_name: "Alice" };
const ANSWER = "gateway answer";

function homeWithStandIn(): { home: string; root: string } {
  const home = mkdtempSync(join(tmpdir(), "orvane-desktop-discord-"));
  const bin = join(home, ".local", "bin");
  mkdirSync(bin, { recursive: true });
  copyFileSync(join(web, "e2e", "fixtures", "agent-cli.py"), join(bin, "claude"));
  chmodSync(join(bin, "claude"), 0o755);
  writeFileSync(join(home, "agent-cli-answer.txt"), ANSWER);
  const root = join(home, "ws");
  mkdirSync(root);
  writeFileSync(join(root, "Welcome.md"), "Hello\n");
  return { home, root };
}

const replies = (fake: FakeDiscord) => fake.posted(CHANNEL).filter((b) => b.message_reference);

describe("the Discord gateway on the desktop", () => {
  const { home, root } = homeWithStandIn();
  let fake: FakeDiscord;
  const env: Record<string, string> = { HOME: home, ORVANE_TEST_DISCORD_POLL_MS: "200" };
  beforeAll(async () => {
    fake = await startFakeDiscord();
    env.ORVANE_DISCORD_API_BASE = fake.apiBase;
  });
  const app = useApp(env);
  afterAll(async () => {
    await fake?.close();
    rmSync(home, { recursive: true, force: true });
  });

  beforeAll(async () => {
    expect(await invoke(app.session, "discord_bot_token_set", { token: "desktop-gateway-token" })).toBeNull();
    await openFolder(app.session, root, {
      shows: '.orv-page[data-path="Welcome.md"]',
      storage: {
        [`orvane:workspace-settings:${root}`]: JSON.stringify({
          discordNotifyInbox: true,
          discordChannelEnabled: true,
          discordChannelId: CHANNEL,
          discordChannelAllowedUserIds: [USER.id],
        }),
        [`orvane:ai-settings:${root}`]: JSON.stringify({
          profiles: [{ id: "default", name: "Claude", provider: "claude-cli", apiKey: "", model: "", agentApprovalMode: "ask" }],
          selectedId: "default",
        }),
      },
    });
  });

  afterAll(async () => {
    await invoke(app.session, "discord_bot_token_delete", {}).catch(() => undefined);
  });

  it("answers an allowed user's message as a reply, and !reset with the new-conversation text", async () => {
    // the listener starts from the channel's newest message: wait until it polls past it
    fake.add(CHANNEL, { id: "999", username: "someone" }, "before the gateway");
    await until(
      () => invoke<Array<{ channelId: string; running: boolean }>>(app.session, "discord_remote_status_all", {}),
      (all) => Array.isArray(all) && all.some((s) => s.channelId === CHANNEL && s.running),
      20_000,
    );
    await new Promise((r) => setTimeout(r, 1_000));
    const id = fake.add(CHANNEL, USER, "What is in the workspace?");
    await until(
      () => replies(fake).length,
      (n) => n >= 1,
      30_000,
    );
    expect(replies(fake)[0]).toMatchObject({
      content: ANSWER,
      message_reference: { message_id: id, channel_id: CHANNEL },
    });
    const calls = readFileSync(join(home, "agent-cli-calls.jsonl"), "utf8")
      .trim()
      .split("\n")
      .map((l) => JSON.parse(l));
    expect(calls).toHaveLength(1);
    expect(calls[0].cwd).toBe(root);
    const prompt: string = calls[0].argv[calls[0].argv.indexOf("-p") + 1];
    expect(prompt).toContain("The authorized Discord user is Alice (111111111111111111).");
    expect(prompt).toContain("<<<DISCORD MESSAGE>>>\nWhat is in the workspace?\n<<<END DISCORD MESSAGE>>>");

    // the Gateways tab shows the listener and its one reply
    await app.session.execute(`document.querySelector('.orv-activitybar button[aria-label="Settings"]').click(); return true;`);
    await until(
      () => app.session.execute<boolean>(`return !!document.querySelector('[role="dialog"] .orv-settings__tab[data-tab="notify"]')`),
      (v) => v,
    );
    await app.session.execute(`document.querySelector('[role="dialog"] .orv-settings__tab[data-tab="notify"]').click(); return true;`);
    const status = await until(
      () => app.session.execute<string>(`return document.querySelector('[role="dialog"] .orv-settings__status')?.textContent ?? ""`),
      (v) => v !== "",
      15_000,
    );
    expect(status).toBe("✅ Agent gateway connected · 1 reply/replies sent in this session");
    await app.session.execute(`document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })); return true;`);

    const reset = fake.add(CHANNEL, USER, " !RESET ");
    await until(
      () => replies(fake).length,
      (n) => n >= 2,
      30_000,
    );
    expect(replies(fake)[1]).toMatchObject({ content: "✅ 새 ORVANE 에이전트 대화를 시작합니다.", message_reference: { message_id: reset } });
  });

  it("relays a queued agent activity to the channel through the bot", async () => {
    const code = await bundle("e2e/harness/discord.ts", "DiscordRelay");
    await inPage(
      app.session,
      `const s = document.createElement("script"); s.textContent = ${JSON.stringify(code)}; document.head.appendChild(s);
       window.DiscordRelay.enqueueActivity(${JSON.stringify(root)}, { id: "act-1", at: "2026-12-17T16:00:00Z", kind: "task-run", agentName: "Planner", title: "Plan ready", href: "notes/plan.md" });
       window.dispatchEvent(new CustomEvent("orvane:agent-activity-changed", { detail: { root: ${JSON.stringify(root)} } }));
       return true;`,
    );
    const sent = await until(
      () => fake.posted(CHANNEL).filter((b) => !b.message_reference),
      (list) => list.length >= 1,
      20_000,
    );
    expect(sent[0]).toEqual({ content: "✅ **ws** · Planner\n**Plan ready**\n결과: `notes/plan.md`", allowed_mentions: { parse: [] } });
  });
});
