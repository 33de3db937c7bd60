import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import {
  BRIDGE_KEY,
  BridgeError,
  bridgeRequest,
  hasBridgeConnection,
  listBridgeRoots,
  onBridgeReachable,
  readBridgeConnection,
  saveBridgeConnection,
} from "./bridge";
import { setSecretKeySource } from "./sealed";

const key = crypto.subtle.generateKey({ name: "AES-GCM", length: 256 }, false, ["encrypt", "decrypt"]);

function answer(status: number, body?: unknown, text?: string) {
  return vi.fn(async (_url: string, _init?: RequestInit) => {
    const payload = text ?? (body === undefined ? "" : JSON.stringify(body));
    return new Response(status === 204 ? null : payload, { status });
  });
}

beforeEach(() => {
  localStorage.clear();
  setSecretKeySource(() => key);
});

afterEach(() => {
  vi.unstubAllGlobals();
  setSecretKeySource(null);
});

describe("bridge connection", () => {
  it("stores the url trimmed without trailing slashes and the token trimmed, never in clear", async () => {
    const saved = await saveBridgeConnection({ url: "  http://127.0.0.1:4319///  ", token: "  s3cret \n" });
    expect(saved).toEqual({ url: "http://127.0.0.1:4319", token: "s3cret" });
    const raw = localStorage.getItem(BRIDGE_KEY)!;
    expect(raw).not.toContain("s3cret");
    expect(JSON.parse(raw).url).toBe("http://127.0.0.1:4319");
    await expect(readBridgeConnection()).resolves.toEqual(saved);
  });

  it("reads the older clear form once and seals it", async () => {
    localStorage.setItem(BRIDGE_KEY, JSON.stringify({ url: "http://h", token: "old" }));
    await expect(readBridgeConnection()).resolves.toEqual({ url: "http://h", token: "old" });
    expect(localStorage.getItem(BRIDGE_KEY)).not.toContain("old");
    await expect(readBridgeConnection()).resolves.toEqual({ url: "http://h", token: "old" });
  });

  it("reads the connection afresh once another window stores a new one or removes it", async () => {
    await saveBridgeConnection({ url: "http://a", token: "one" });
    await expect(readBridgeConnection()).resolves.toEqual({ url: "http://a", token: "one" });
    const first = localStorage.getItem(BRIDGE_KEY)!;
    await saveBridgeConnection({ url: "http://b", token: "two" });
    const second = localStorage.getItem(BRIDGE_KEY)!;
    localStorage.setItem(BRIDGE_KEY, first);
    await expect(readBridgeConnection()).resolves.toEqual({ url: "http://a", token: "one" });
    localStorage.setItem(BRIDGE_KEY, second);
    await expect(readBridgeConnection()).resolves.toEqual({ url: "http://b", token: "two" });
    localStorage.removeItem(BRIDGE_KEY);
    await expect(readBridgeConnection()).resolves.toBeNull();
  });

  it.each([
    ["not JSON", "{nope"],
    ["JSON without a url", JSON.stringify({ token: "t" })],
    ["a JSON string", JSON.stringify("http://h")],
  ])("counts a stored value that is %s as no connection", async (_label, raw) => {
    localStorage.setItem(BRIDGE_KEY, raw);
    expect(hasBridgeConnection()).toBe(false);
    await expect(readBridgeConnection()).resolves.toBeNull();
  });
});

describe("bridge roots", () => {
  it("asks /api/fs/roots with the trimmed token and fails with the bare status", async () => {
    const fetch = answer(200, { roots: [{ name: "notes", path: "/home/u/notes" }] });
    vi.stubGlobal("fetch", fetch);
    await expect(listBridgeRoots(" http://h// ", " t ")).resolves.toEqual([{ name: "notes", path: "/home/u/notes" }]);
    expect(fetch.mock.calls[0][0]).toBe("http://h/api/fs/roots");
    expect(fetch.mock.calls[0][1]?.headers).toEqual({ Authorization: "Bearer t" });
    vi.stubGlobal("fetch", answer(401, undefined, "unauthorized"));
    await expect(listBridgeRoots("http://h", "t")).rejects.toThrow(/^bridge 401$/);
  });
});

describe("bridge request", () => {
  beforeEach(async () => {
    await saveBridgeConnection({ url: "http://h", token: "tok" });
  });

  it.each([
    ["a JSON body", { method: "POST", body: { a: 1 } }, "POST", { Authorization: "Bearer tok", "Content-Type": "application/json" }, '{"a":1}'],
    ["no body", {}, "GET", { Authorization: "Bearer tok" }, undefined],
    ["extra headers", { headers: { "X-Y": "z" } }, "GET", { Authorization: "Bearer tok", "X-Y": "z" }, undefined],
  ])("with %s sends the bearer token and the right headers", async (_label, options, method, headers, body) => {
    const fetch = answer(200, { ok: true });
    vi.stubGlobal("fetch", fetch);
    await expect(bridgeRequest("/api/fs/list", options)).resolves.toEqual({ ok: true });
    const [, init] = fetch.mock.calls[0];
    expect(init?.method).toBe(method);
    expect(init?.headers).toEqual(headers);
    expect(init?.body).toBe(body);
  });

  it("form-encodes the query and leaves out missing values", async () => {
    const fetch = answer(200, []);
    vi.stubGlobal("fetch", fetch);
    await bridgeRequest("/api/note", { query: { root: "/a b&c", relPath: "x=y.md", skip: undefined } });
    expect(fetch.mock.calls[0][0]).toBe("http://h/api/note?root=%2Fa+b%26c&relPath=x%3Dy.md");
  });

  it.each([
    [204, undefined, undefined],
    [200, "[1,2]", [1, 2]],
  ])("answers status %i with its decoded body", async (status, text, expected) => {
    vi.stubGlobal("fetch", answer(status, undefined, text));
    await expect(bridgeRequest("/api/x")).resolves.toEqual(expected);
  });

  it.each([
    [404, "no such note", "bridge 404: no such note"],
    [500, "", "bridge 500: "],
    [302, "moved", "bridge 302: moved"],
  ])("fails on status %i with the status and the response text", async (status, text, message) => {
    vi.stubGlobal("fetch", answer(status, undefined, text));
    const error = (await bridgeRequest("/api/x").catch((e: unknown) => e)) as BridgeError;
    expect(error).toBeInstanceOf(BridgeError);
    expect(error.message).toBe(message);
    expect(error.status).toBe(status);
  });

  it("tells its listeners once when a request reaches the bridge again after one that could not", async () => {
    const heard = vi.fn();
    const stop = onBridgeReachable(heard);
    vi.stubGlobal("fetch", answer(200, { ok: true }));
    await bridgeRequest("/api/x");
    expect(heard).not.toHaveBeenCalled(); // it was never unreachable
    vi.stubGlobal("fetch", vi.fn(async () => Promise.reject(new TypeError("Failed to fetch"))));
    await expect(bridgeRequest("/api/x")).rejects.toThrow("Failed to fetch");
    await expect(bridgeRequest("/api/x")).rejects.toThrow("Failed to fetch");
    vi.stubGlobal("fetch", answer(500, undefined, "No space left on device (os error 28)"));
    await expect(bridgeRequest("/api/x")).rejects.toThrow("No space left on device"); // reached, with an error of its own
    expect(heard).toHaveBeenCalledTimes(1);
    vi.stubGlobal("fetch", answer(200, { ok: true }));
    await bridgeRequest("/api/x");
    expect(heard).toHaveBeenCalledTimes(1);
    stop();
  });

  it("reads an unreadable error body as empty text", async () => {
    vi.stubGlobal(
      "fetch",
      vi.fn(async () => ({ ok: false, status: 503, text: () => Promise.reject(new Error("gone")) })),
    );
    await expect(bridgeRequest("/api/x")).rejects.toThrow(/^bridge 503: $/);
  });
});
