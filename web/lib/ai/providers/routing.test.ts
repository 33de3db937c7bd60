// Where a provider request goes: an https address under the NVIDIA API's domain through the
// desktop's `http_post_json`, else the bridge's /api/ai/post-json, else directly; every other
// address directly; an abort ends the wait.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { BRIDGE_KEY } from "@/lib/client";
import { installFakeShell } from "@/lib/client/testing";

import { chatComplete } from "./dispatch";
import { isRelayed, postJson } from "./transport";

const NVIDIA = "https://integrate.api.nvidia.com/v1/chat/completions";
let fetched: Array<{ url: string; body: unknown }> = [];

beforeEach(() => {
  fetched = [];
  vi.stubGlobal(
    "fetch",
    vi.fn(async (url: string, init: { body?: string }) => {
      fetched.push({ url, body: init.body ? JSON.parse(init.body) : null });
      if (url.endsWith("/api/ai/post-json")) return new Response(JSON.stringify({ error: "relay off" }), { status: 200 });
      return new Response(JSON.stringify({ choices: [{ message: { content: "direct" } }] }), { status: 200 });
    }),
  );
});
afterEach(() => {
  vi.unstubAllGlobals();
  localStorage.clear();
  delete window.__ORVANE__;
});

const nvidia = { provider: "nvidia", apiKey: "nv-key", model: "" };

describe("the relay", () => {
  it.each([
    [NVIDIA, true],
    ["https://API.NVIDIA.com.evil.test/v1", false],
    ["http://integrate.api.nvidia.com/v1", false],
    ["https://api.nvidia.com/v1", false],
    ["https://api.openai.com/v1/chat/completions", false],
    ["not a url", false],
  ])("%s relayed: %s", (url, relayed) => expect(isRelayed(url)).toBe(relayed));

  it("carries an NVIDIA call on the desktop through http_post_json; its 401 raises nvidia 401", async () => {
    const shell = installFakeShell(async () => ({ status: 401, body: '{"detail":"Unauthorized"}' }));
    await expect(chatComplete(nvidia, [{ role: "user", content: "hi" }])).rejects.toThrow(new Error('nvidia 401: {"detail":"Unauthorized"}'));
    expect(shell.calls).toHaveLength(1);
    const args = shell.calls[0].args as { url: string; headers: Record<string, string>; body: string };
    expect(shell.calls[0].cmd).toBe("http_post_json");
    expect(args.url).toBe(NVIDIA);
    expect(args.headers).toEqual({ "Content-Type": "application/json", Authorization: "Bearer nv-key", Accept: "application/json" });
    expect(JSON.parse(args.body)).toMatchObject({ model: "nvidia/nemotron-3-super-120b-a12b", stream: false });
    expect(fetched).toEqual([]);
  });

  it("reads the relay's answer as the provider's", async () => {
    installFakeShell(async () => ({ status: 200, body: JSON.stringify({ choices: [{ message: { content: "relayed" } }] }) }));
    expect((await chatComplete(nvidia, [{ role: "user", content: "hi" }])).text).toBe("relayed");
  });

  it.each([
    ["fails", async () => Promise.reject(new Error("no route"))],
    ["answers without a status", async () => ({ body: "x" })],
    ["answers an error", async () => ({ status: 200, body: "", error: "refused" })],
  ])("falls back to the bridge, then directly, when the desktop relay %s", async (_name, answer) => {
    installFakeShell(answer);
    localStorage.setItem(BRIDGE_KEY, JSON.stringify({ url: "http://127.0.0.1:7777", token: "t" }));
    expect((await chatComplete(nvidia, [{ role: "user", content: "hi" }])).text).toBe("direct");
    expect(fetched.map((f) => f.url)).toEqual(["http://127.0.0.1:7777/api/ai/post-json", NVIDIA]);
    expect(fetched[0].body).toMatchObject({ url: NVIDIA, headers: { Authorization: "Bearer nv-key" } });
  });

  it("sends other providers directly, even on the desktop", async () => {
    const shell = installFakeShell();
    expect((await chatComplete({ provider: "openai", apiKey: "k", model: "" }, [{ role: "user", content: "hi" }])).text).toBe("direct");
    expect(shell.calls).toEqual([]);
    expect(fetched.map((f) => f.url)).toEqual(["https://api.openai.com/v1/chat/completions"]);
  });

  it("ends the wait for a relay that does not answer when the caller aborts", async () => {
    installFakeShell(() => new Promise(() => {}));
    const controller = new AbortController();
    const waiting = postJson(NVIDIA, {}, "{}", controller.signal);
    controller.abort();
    await expect(waiting).rejects.toThrow(/aborted/);
  });
});
