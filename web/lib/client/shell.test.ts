import { afterEach, describe, expect, it } from "vitest";

import { errorText, invoke, isDesktop, listen, listenScoped } from "./shell";
import { installFakeShell } from "./testing";

afterEach(() => {
  delete window.__ORVANE__;
});

describe("desktop test", () => {
  it("follows the shell interface at every call", () => {
    expect(isDesktop()).toBe(false);
    const fake = installFakeShell();
    expect(isDesktop()).toBe(true);
    fake.uninstall();
    expect(isDesktop()).toBe(false);
  });
});

describe("invoke", () => {
  it("sends an omitted argument object as {} and other arguments unchanged", async () => {
    const fake = installFakeShell(async () => ({ ok: 1 }));
    await expect(invoke("system_stats_read")).resolves.toEqual({ ok: 1 });
    const args = { root: "/w", relPath: "a.md" };
    await invoke("note_read", args);
    expect(fake.calls).toEqual([
      { cmd: "system_stats_read", args: {} },
      { cmd: "note_read", args },
    ]);
    expect(fake.calls[1].args).toBe(args);
  });

  it("rejects with the command's error value unchanged", async () => {
    installFakeShell(async () => {
      throw "invalid path: must be relative";
    });
    await expect(invoke("note_read", { root: "/w", relPath: "/a" })).rejects.toBe("invalid path: must be relative");
  });
});

describe("listen", () => {
  it("passes the payload alone and stops delivering once unlistened", async () => {
    const fake = installFakeShell();
    const got: unknown[] = [];
    const unlisten = await listen("workspace://changed", (p) => got.push(p));
    fake.emit("workspace://changed", { root: "/w" });
    fake.emit("workspace://changed", undefined);
    const pending = unlisten();
    fake.emit("workspace://changed", "late");
    await pending;
    expect(got).toEqual([{ root: "/w" }, null]);
    expect(fake.unlistened).toEqual(["workspace://changed"]);
  });

  it("hands a handler's promise back to the shell, which holds a stream's next events on it", async () => {
    const fake = installFakeShell();
    let settle!: () => void;
    const written = new Promise<void>((r) => (settle = r));
    await listen("terminal://output", () => written);
    const [returned] = fake.emit("terminal://output", { id: "t", data: "x" });
    expect(returned).toBe(written);
    settle();
  });

  it("unlistens on arrival when the caller was disposed first", async () => {
    const fake = installFakeShell();
    const got: unknown[] = [];
    const dispose = listenScoped("schedule://tick", (p) => got.push(p));
    dispose();
    await new Promise((r) => setTimeout(r, 0));
    fake.emit("schedule://tick", null);
    expect(got).toEqual([]);
    expect(fake.unlistened).toEqual(["schedule://tick"]);
  });

  it("delivers nothing and unlistens quietly off the desktop", async () => {
    const unlisten = await listen("schedule://tick", () => {});
    await expect(unlisten()).resolves.toBeUndefined();
  });
});

describe("error text", () => {
  it.each([
    ["a command error string", "git failed", "git failed"],
    ["an Error", new TypeError("Failed to fetch"), "Failed to fetch"],
    ["an object with a message", { message: "bridge 500: x" }, "bridge 500: x"],
    ["a number", 42, "42"],
    ["null", null, "null"],
    ["an object without a message", { code: 1 }, "[object Object]"],
  ])("of %s", (_label, value, text) => {
    expect(errorText(value)).toBe(text);
  });
});
