import { AxiosError, type AxiosAdapter, type InternalAxiosRequestConfig } from "axios";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { createShareClient, DEFAULT_SHARE_SERVER_URL } from "./shareClient";

/** A fake adapter: records each request and answers with the given status (no network). */
function fakeAdapter(status = 200, data: unknown = { ok: true }) {
  const seen: InternalAxiosRequestConfig[] = [];
  const adapter: AxiosAdapter = async (config) => {
    seen.push(config);
    const response = { data, status, statusText: String(status), headers: {}, config };
    if (status >= 200 && status < 300) return response;
    throw new AxiosError(`status ${status}`, AxiosError.ERR_BAD_REQUEST, config, null, response);
  };
  return { adapter, seen };
}

beforeEach(() => localStorage.clear());
afterEach(() => vi.unstubAllEnvs());

describe("share client", () => {
  it("sends JSON to the caller's base URL with a 10 s timeout and no token when none is stored", async () => {
    const client = createShareClient("https://share.example/api");
    const { adapter, seen } = fakeAdapter(200, { id: "s1" });
    client.defaults.adapter = adapter;
    const res = await client.post("/shares", { title: "A" });
    expect(res.data).toEqual({ id: "s1" });
    const [req] = seen;
    expect([req.baseURL, req.url, req.timeout, req.data]).toEqual(["https://share.example/api", "/shares", 10_000, '{"title":"A"}']);
    expect(req.headers.get("Content-Type")).toBe("application/json");
    expect(req.headers.has("Authorization")).toBe(false);
  });

  it.each([
    [undefined, "https://built.example", "https://built.example"],
    ["", "https://built.example", "https://built.example"],
    [undefined, "", DEFAULT_SHARE_SERVER_URL],
    ["http://mine.example", "https://built.example", "http://mine.example"],
  ])("base URL %j with build setting %j is %s", (base, built, expected) => {
    vi.stubEnv("NEXT_PUBLIC_SHARE_SERVER_URL", built);
    expect(createShareClient(base).defaults.baseURL).toBe(expected);
  });

  it("reads the kept token at each request and forgets it on a 401", async () => {
    const kept = new Map<string, string>();
    const client = createShareClient(undefined, {
      read: async () => kept.get("t") ?? null,
      drop: async () => void kept.delete("t"),
    });
    const ok = fakeAdapter(200);
    client.defaults.adapter = ok.adapter;
    await client.get("/a");
    kept.set("t", "tok-1");
    await client.get("/b");
    expect(ok.seen.map((r) => r.headers.get("Authorization") ?? null)).toEqual([null, "Bearer tok-1"]);

    const forbidden = fakeAdapter(403);
    client.defaults.adapter = forbidden.adapter;
    await expect(client.get("/c")).rejects.toMatchObject({ response: { status: 403 } });
    expect(kept.get("t")).toBe("tok-1");

    const unauthorized = fakeAdapter(401);
    client.defaults.adapter = unauthorized.adapter;
    await expect(client.get("/d")).rejects.toMatchObject({ response: { status: 401 } });
    expect(kept.has("t")).toBe(false);
    expect(unauthorized.seen[0].headers.get("Authorization")).toBe("Bearer tok-1");
  });
});
