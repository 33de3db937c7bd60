// @vitest-environment node
// OpenRouter's free models on fake timers: the spacing of concurrent calls, the retry after the
// rate limit's reset, and which models the fallback tries.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { chatComplete } from "./dispatch";
import { resetFreeSlots, resetTime, sendSpaced } from "./openrouter";
import type { PostAnswer } from "./transport";

const T0 = Date.UTC(2026, 0, 1);
beforeEach(() => {
  vi.useFakeTimers({ now: T0 });
  resetFreeSlots();
  process.env.NEXT_PUBLIC_SERVICE_ADDRESSES = JSON.stringify({ openrouterApi: "http://127.0.0.1:9" });
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  delete process.env.NEXT_PUBLIC_SERVICE_ADDRESSES;
});

const answer = (status: number, body = "", headers: Record<string, string> = {}): PostAnswer => ({
  status,
  statusText: "",
  body,
  header: (name) => headers[name] ?? null,
});

/** A fetch answering each request with the next scripted status and body, recording when and for which model. */
function stubFetch(replies: Array<[number, string]>) {
  const sent: Array<{ at: number; model: string }> = [];
  vi.stubGlobal(
    "fetch",
    vi.fn(async (_url: string, init: { body: string }) => {
      sent.push({ at: Date.now() - T0, model: JSON.parse(init.body).model });
      const [status, body] = replies.shift() ?? [200, JSON.stringify({ choices: [{ message: { content: "ok" } }] })];
      return new Response(body, { status });
    }),
  );
  return sent;
}

describe("the free models' spacing", () => {
  it("starts three concurrent calls to a free model at 0, 4,000 and 8,000 ms, and a paid one at once", async () => {
    const sent = stubFetch([]);
    const settings = { provider: "openrouter", apiKey: "k", model: "meta/llama:free" };
    const calls = [1, 2, 3].map(() => chatComplete(settings, [{ role: "user", content: "x" }]));
    const paid = chatComplete({ ...settings, model: "openai/gpt-4o" }, [{ role: "user", content: "y" }]);
    await vi.advanceTimersByTimeAsync(10_000);
    await Promise.all([...calls, paid]);
    expect(sent.filter((s) => s.model === "meta/llama:free").map((s) => s.at)).toEqual([0, 4_000, 8_000]);
    expect(sent.filter((s) => s.model === "openai/gpt-4o").map((s) => s.at)).toEqual([0]);
  });

  it("lets an abort end the wait for a slot", async () => {
    await sendSpaced("m:free", async () => answer(200));
    const controller = new AbortController();
    const waiting = sendSpaced("m:free", async () => answer(200), controller.signal);
    controller.abort();
    await expect(waiting).rejects.toThrow(/aborted/);
  });
});

describe("the retry after a per-minute limit", () => {
  it.each([
    ["a reset header 5 s ahead in ms", { "X-RateLimit-Reset": String(T0 + 5_000) }, "free-models-per-min", 5_250],
    ["the same in seconds", { "X-RateLimit-Reset": String((T0 + 5_000) / 1000) }, "free-models-per-min", 5_250],
    [
      "the reset in the body",
      {},
      '{"error":{"message":"free-models-per-min","metadata":{"headers":{"X-RateLimit-Reset":"' + (T0 + 7_000) + '"}}}}',
      7_250,
    ],
    ["no reset value", {}, "free-models-per-min", 60_250],
    // the retry takes a slot too: a reset already past still waits for the spacing
    ["a reset already past", { "X-RateLimit-Reset": String(T0 - 9_000) }, "free-models-per-min", 4_000],
  ])("%s: sent again that much later", async (_name, headers, body, later) => {
    const at: number[] = [];
    let n = 0;
    const done = sendSpaced("m:free", async () => (at.push(Date.now() - T0), n++ === 0 ? answer(429, body, headers) : answer(200, "ok")));
    await vi.advanceTimersByTimeAsync(61_000);
    expect((await done).status).toBe(200);
    expect(at).toEqual([0, later]);
  });

  it("holds the other free calls back until after the retry", async () => {
    const at: number[] = [];
    const first = sendSpaced(
      "m:free",
      async () => (
        at.push(Date.now() - T0),
        at.length === 1 ? answer(429, "free-models-per-min", { "X-RateLimit-Reset": String(T0 + 5_000) }) : answer(200)
      ),
    );
    await vi.advanceTimersByTimeAsync(1);
    const second = sendSpaced("m:free", async () => (at.push(Date.now() - T0), answer(200)));
    await vi.advanceTimersByTimeAsync(20_000);
    await Promise.all([first, second]);
    expect(at).toEqual([0, 5_250, 9_250]);
  });

  it.each([
    [{ "X-RateLimit-Reset": "soon" }, "", 60_000],
    [{}, '"X-RateLimit-Reset": 0', 60_000],
    [{ "X-RateLimit-Reset": "1767225605" }, "", 1_767_225_605_000],
  ])("reads the reset %j %s", (headers, body, expected) => {
    expect(resetTime((headers as Record<string, string>)["X-RateLimit-Reset"] ?? null, body, 0)).toBe(expected);
  });
});

describe("the fallback models", () => {
  const ask = (model: string) => chatComplete({ provider: "openrouter", apiKey: "k", model }, [{ role: "user", content: "x" }]);

  it("try the other free models in turn after a free model's 429 (one not tried twice)", async () => {
    const sent = stubFetch([[429, "rate limited"]]);
    const result = ask("nvidia/nemotron-3-ultra-550b-a55b:free");
    await vi.advanceTimersByTimeAsync(20_000);
    expect((await result).text).toBe("ok");
    expect(sent.map((s) => s.model)).toEqual(["nvidia/nemotron-3-ultra-550b-a55b:free", "nex-agi/nex-n2-pro:free"]);
  });

  it("raise the last 429 when every free model is refused", async () => {
    const sent = stubFetch([
      [429, "first"],
      [429, "second"],
      [429, "third"],
    ]);
    const result = ask("meta/llama:free");
    const seen = expect(result).rejects.toThrow(new Error("openrouter 429: third"));
    await vi.advanceTimersByTimeAsync(20_000);
    await seen;
    expect(sent.map((s) => s.model)).toEqual(["meta/llama:free", "nvidia/nemotron-3-ultra-550b-a55b:free", "nex-agi/nex-n2-pro:free"]);
  });

  it("stop at a failure other than a 429", async () => {
    const sent = stubFetch([
      [429, "x"],
      [500, "down"],
    ]);
    const result = ask("meta/llama:free");
    const seen = expect(result).rejects.toThrow(new Error("openrouter 500: down"));
    await vi.advanceTimersByTimeAsync(20_000);
    await seen;
    expect(sent).toHaveLength(2);
  });

  it("never replace a model the user pays for: its 429 is raised", async () => {
    const sent = stubFetch([[429, "slow down"]]);
    await expect(ask("anthropic/claude-opus-4.1")).rejects.toThrow(new Error("openrouter 429: slow down"));
    expect(sent.map((s) => s.model)).toEqual(["anthropic/claude-opus-4.1"]);
  });
});
