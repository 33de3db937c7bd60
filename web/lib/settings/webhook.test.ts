import { describe, expect, it } from "vitest";

import { postWebhook, testWebhook } from "./webhook";

const URL_ = "https://discord.com/api/webhooks/1/x";

function fetcher(status: number) {
  const bodies: Array<Record<string, unknown>> = [];
  const f = (async (_url: string, init: RequestInit) => {
    bodies.push(JSON.parse(String(init.body)));
    return new Response(null, { status });
  }) as unknown as typeof fetch;
  return { f, bodies };
}

describe("posting to a webhook", () => {
  it.each([
    [204, true],
    [200, true],
    [404, false],
    [500, false],
  ])("answers %i as %s", async (status, ok) => {
    expect(await postWebhook(URL_, "hi", fetcher(status).f)).toBe(ok);
  });

  it("posts nothing blank, cuts at 2,000 units without splitting a character, and mentions nobody", async () => {
    const { f, bodies } = fetcher(204);
    expect(await postWebhook(" ", "hi", f)).toBe(false);
    expect(await postWebhook(URL_, "  ", f)).toBe(false);
    await postWebhook(URL_, "x".repeat(1999) + "\u{1F600}", f);
    await testWebhook(URL_, " Ws ", f);
    expect(bodies).toEqual([
      { content: "x".repeat(1999), allowed_mentions: { parse: [] } },
      { content: "✅ orvane Discord 알림 테스트 — Ws", allowed_mentions: { parse: [] } },
    ]);
  });
});
