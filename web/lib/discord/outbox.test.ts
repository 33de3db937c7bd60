import { afterEach, describe, expect, it, vi } from "vitest";

import { dispatchStoreChange } from "@/lib/client";
import { installFakeShell } from "@/lib/client/testing";

import { formatActivity, type DiscordActivity } from "./format";
import { ACTIVITY_CHANGED, deliverDue, enqueueActivity, outboxKey, readOutbox, retryDelay, startOutbox, type OutboxPaths } from "./outbox";

const ROOT = "/w";
const act = (id: string, extra: Partial<DiscordActivity> = {}): DiscordActivity => ({
  id,
  at: `2026-01-01T00:00:${id.padStart(2, "0")}Z`,
  kind: "task-run",
  title: `t${id}`,
  ...extra,
});
const CHANNEL: OutboxPaths = { webhookEnabled: false, webhookUrl: "", channelEnabled: true, channelId: "100" };
const BOTH: OutboxPaths = { webhookEnabled: true, webhookUrl: "https://discord.com/api/webhooks/1/x", channelEnabled: true, channelId: "100" };

afterEach(() => {
  localStorage.clear();
  delete window.__ORVANE__;
});

describe("an activity's message", () => {
  it.each<[string, Partial<DiscordActivity>, string, string]>([
    ["a workspace path", { href: "notes/a.md" }, "Ws", "✅ **Ws**\n**T**\n결과: `notes/a.md`"],
    ["a web address", { href: "HTTPS://x.org/p", agentName: " Kim " }, "Ws", "✅ **Ws** · Kim\n**T**\n[결과](HTTPS://x.org/p)"],
    ["its own label and a detail", { href: "a.md", hrefLabel: "보고서", detail: " d " }, " ", "✅ **워크스페이스**\n**T**\nd\n보고서: `a.md`"],
    ["an empty title", { title: "", kind: "decision" }, "Ws", "\u{1F4AC} **Ws**\n**Agent activity**"],
  ])("with %s", (_, extra, name, text) => {
    expect(formatActivity(name, { id: "1", at: "", kind: "task-run", title: "T", ...extra })).toBe(text);
  });

  it("lists ten result documents and cuts long texts on a character's edge", () => {
    const docs = Array.from({ length: 12 }, (_, i) => `d${i}.md`);
    const line = formatActivity("Ws", act("1", { resultDocs: docs }))
      .split("\n")
      .at(-1)!;
    expect(line).toBe(
      `결과 문서: ${docs
        .slice(0, 10)
        .map((d) => `\`${d}\``)
        .join(", ")}`,
    );

    const long = formatActivity("Ws", act("1", { detail: "x".repeat(2100) }));
    expect(long.length).toBe(2000);
    expect(long.endsWith("x…")).toBe(true);

    const head = `✅ **Ws**\n**t1**\n`;
    const emoji = formatActivity("Ws", act("1", { detail: "y".repeat(1998 - head.length) + "\u{1F600}zz" }));
    expect(emoji.endsWith("y…")).toBe(true);
    expect(emoji.length).toBe(1998 + 1);
  });
});

describe("the outbox", () => {
  it.each([
    [1, 60_000],
    [2, 120_000],
    [6, 1_920_000],
    [7, 3_600_000],
    [12, 3_600_000],
  ])("waits after %i failures %i ms", (attempts, ms) => {
    expect(retryDelay(attempts)).toBe(ms);
  });

  it("sends through the channel, else the webhook, and waits after a failure", async () => {
    enqueueActivity(ROOT, act("1"));
    enqueueActivity(ROOT, act("1", { title: "again" }));
    const send = vi.fn(async () => false);
    const post = vi.fn(async () => true);
    await deliverDue(ROOT, "Ws", BOTH, { send, post, now: () => 1_000 });
    expect(send).toHaveBeenCalledWith("100", "✅ **Ws**\n**t1**");
    expect(post).toHaveBeenCalledWith(BOTH.webhookUrl, "✅ **Ws**\n**t1**");
    expect(readOutbox(ROOT)).toEqual([
      { activity: expect.objectContaining({ id: "1", title: "t1" }), status: "sent", attempts: 1, updatedAt: 1_000 },
    ]);

    enqueueActivity(ROOT, act("2"));
    post.mockResolvedValue(false);
    await deliverDue(ROOT, "Ws", BOTH, { send, post, now: () => 5_000 });
    expect(readOutbox(ROOT)[1]).toMatchObject({ status: "failed", attempts: 1, nextAttemptAt: 65_000 });
    await deliverDue(ROOT, "Ws", BOTH, { send, post, now: () => 64_999 });
    expect(send).toHaveBeenCalledTimes(2);
    await deliverDue(ROOT, "Ws", BOTH, { send, post, now: () => 65_000 });
    expect(readOutbox(ROOT)[1]).toMatchObject({ status: "failed", attempts: 2, nextAttemptAt: 65_000 + 120_000 });
  });

  it("keeps the last 300 and reads back what a closed window left behind", () => {
    for (let i = 0; i < 301; i++) enqueueActivity(ROOT, act(String(i)));
    const kept = readOutbox(ROOT);
    expect(kept).toHaveLength(300);
    expect(kept[0].activity.id).toBe("1");

    localStorage.setItem(
      outboxKey(ROOT),
      JSON.stringify({
        version: 1,
        deliveries: [
          { activity: act("a"), status: "sending", attempts: 2.7, updatedAt: 5, nextAttemptAt: 0 },
          { activity: { id: "" }, status: "pending" },
          { activity: act("b"), status: "odd", attempts: -3, updatedAt: "x" },
          { activity: act("a", { title: "later" }), status: "sending", attempts: 3 },
        ],
      }),
    );
    expect(readOutbox(ROOT)).toEqual([
      { activity: expect.objectContaining({ id: "a", title: "later" }), status: "pending", attempts: 3, updatedAt: 0 },
      { activity: expect.objectContaining({ id: "b" }), status: "pending", attempts: 0, updatedAt: 0 },
    ]);
    localStorage.setItem(outboxKey(ROOT), "{not json");
    expect(readOutbox(ROOT)).toEqual([]);
  });

  it("queues while no road is on and delivers oldest first once one is, then on the log's change", async () => {
    const sent: string[] = [];
    installFakeShell(async (cmd, args) => {
      if (cmd === "discord_remote_send") sent.push(String((args as { content: string }).content).split("\n")[1]);
      return null;
    });
    enqueueActivity(ROOT, act("3"));
    enqueueActivity(ROOT, act("1"));
    const off = startOutbox(ROOT, "Ws", { ...CHANNEL, channelEnabled: false });
    await new Promise((r) => setTimeout(r, 10));
    expect(sent).toEqual([]);
    off();

    const stop = startOutbox(ROOT, "Ws", CHANNEL);
    await vi.waitFor(() => expect(sent).toEqual(["**t1**", "**t3**"]));
    enqueueActivity(ROOT, act("2"));
    dispatchStoreChange(ACTIVITY_CHANGED, ROOT);
    await vi.waitFor(() => expect(sent).toEqual(["**t1**", "**t3**", "**t2**"]));
    stop();
    enqueueActivity(ROOT, act("4"));
    dispatchStoreChange(ACTIVITY_CHANGED, ROOT);
    await new Promise((r) => setTimeout(r, 10));
    expect(sent).toHaveLength(3);
  });
});

describe("the agent hub's activity log", () => {
  it("hands each appended entry to the outbox once the relay is contributed", async () => {
    const { contributeDiscord } = await import("./index");
    const { logActivity } = await import("@/lib/agents");
    contributeDiscord();
    const entry = logActivity(ROOT, { agentId: "a1", kind: "task-run", title: "Shipped" });
    expect(entry).not.toBeNull();
    expect(readOutbox(ROOT).map((d) => d.activity)).toEqual([expect.objectContaining({ id: entry!.id, kind: "task-run", title: "Shipped" })]);
  });
});
