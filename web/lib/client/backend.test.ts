import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { BROWSER_ROOT, chained, desktopOnly, desktopAction, desktopOrBridgeRead, desktopRead, rootBackend, rootFeatureAvailable } from "./backend";
import { BRIDGE_KEY } from "./bridge";
import { installFakeShell } from "./testing";

type Env = "desktop" | "bridge" | "bad bridge" | "plain";

function enter(env: Env) {
  localStorage.clear();
  delete window.__ORVANE__;
  if (env === "desktop") installFakeShell();
  if (env === "bridge") localStorage.setItem(BRIDGE_KEY, JSON.stringify({ url: "http://h", sealedToken: "x.y" }));
  if (env === "bad bridge") localStorage.setItem(BRIDGE_KEY, "not json");
}

afterEach(() => {
  delete window.__ORVANE__;
  localStorage.clear();
});

describe("root-scoped features", () => {
  it.each<[Env, string, string, boolean]>([
    ["desktop", "/w", "desktop", true],
    ["desktop", BROWSER_ROOT, "desktop", true],
    ["bridge", "/w", "bridge", true],
    ["bridge", BROWSER_ROOT, "browser", false],
    ["bad bridge", "/w", "browser", false],
    ["plain", "/w", "browser", false],
  ])("in %s, root %s goes to %s", (env, root, backend, available) => {
    enter(env);
    expect(rootBackend(root)).toBe(backend);
    expect(rootFeatureAvailable(root)).toBe(available);
  });

  it("follows a connection made after the page loaded", () => {
    enter("plain");
    expect(rootBackend("/w")).toBe("browser");
    localStorage.setItem(BRIDGE_KEY, JSON.stringify({ url: "http://h", token: "t" }));
    expect(rootBackend("/w")).toBe("bridge");
  });
});

describe("chained outbound requests", () => {
  const steps = () => ({
    desktop: vi.fn(async () => "desktop" as string | null),
    bridge: vi.fn(async () => "bridge" as string | null),
    browser: vi.fn(async () => "browser" as string | null),
  });

  it.each<[Env, string]>([
    ["desktop", "desktop"],
    ["bridge", "bridge"],
    ["plain", "browser"],
  ])("in %s the first served step answers", async (env, expected) => {
    enter(env);
    await expect(chained(steps())).resolves.toBe(expected);
  });

  it("passes a failure or an empty answer on to the next step", async () => {
    enter("desktop");
    localStorage.setItem(BRIDGE_KEY, JSON.stringify({ url: "http://h", token: "t" }));
    const s = steps();
    s.desktop.mockRejectedValueOnce("http_fetch_text failed");
    s.bridge.mockResolvedValueOnce(null);
    await expect(chained(s)).resolves.toBe("browser");
    expect(s.desktop).toHaveBeenCalledOnce();
    expect(s.bridge).toHaveBeenCalledOnce();
  });

  it("answers null when every step fails", async () => {
    enter("plain");
    await expect(chained({ browser: async () => Promise.reject(new Error("cors")) })).resolves.toBeNull();
  });
});

describe("desktop with a bridge read", () => {
  it.each<[Env, unknown]>([
    ["desktop", "meter"],
    ["bridge", "bridged"],
    ["plain", null],
  ])("in %s answers %s", async (env, expected) => {
    enter(env);
    await expect(
      desktopOrBridgeRead(
        async () => "meter",
        async () => "bridged",
      ),
    ).resolves.toBe(expected);
  });

  it("reads a bridge failure as null", async () => {
    enter("bridge");
    await expect(
      desktopOrBridgeRead(
        async () => 1,
        async () => Promise.reject(new Error("401")),
      ),
    ).resolves.toBeNull();
  });
});

describe("desktop only", () => {
  beforeEach(() => enter("plain"));

  it("answers the neutral value for reads and rejects actions with the fixed text", async () => {
    await expect(desktopRead(async () => "authorized", "unsupported")).resolves.toBe("unsupported");
    await expect(desktopAction(async () => [], "캘린더 연동은 macOS 데스크톱 앱 전용입니다.")).rejects.toThrow("캘린더 연동은 macOS 데스크톱 앱 전용입니다.");
    const feature = desktopOnly("Terminal requires the desktop app");
    await expect(feature.run(async () => "ran")).rejects.toThrow("Terminal requires the desktop app");
    await expect(feature.refuse()).rejects.toThrow("Terminal requires the desktop app");
  });

  it("calls the command on the desktop", async () => {
    enter("desktop");
    await expect(desktopAction(async () => "ran", "Terminal requires the desktop app")).resolves.toBe("ran");
    await expect(desktopOnly("Terminal requires the desktop app").run(async () => "ran")).resolves.toBe("ran");
  });
});
