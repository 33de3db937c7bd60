import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { closeStickyNote, islandMetrics, isLoginItemEnabled, islandShow, onIslandStatus, setLoginItem, setStickyNoteCollapsed } from "./desktop";
import { installLinkInterception, isOutsideAddress, openOutsideLink, openWebWindow } from "./links";
import { notify } from "./notify";
import { BUILT_COMMANDS } from "@/lib/commands.generated";
import { openPip } from "@/lib/window";

import { installFakeShell } from "./testing";

const flush = () => new Promise((r) => setTimeout(r, 0));

let openSpy: ReturnType<typeof vi.fn>;
const realOpen = window.open;
beforeEach(() => {
  openSpy = vi.fn(() => null);
  window.open = openSpy as unknown as typeof window.open;
});
afterEach(() => {
  delete window.__ORVANE__;
  window.open = realOpen;
  vi.restoreAllMocks();
});

describe("outside address", () => {
  it.each([
    ["https://example.com", true],
    ["HTTPS://EXAMPLE.COM/x", true],
    ["Http://a", true],
    ["http:/a", false],
    ["mailto:a@b.c", false],
    ["javascript:alert(1)", false],
    ["file:///etc/passwd", false],
    ["/relative", false],
    [" https://lead-space", false],
    ["example.com", false],
  ])("%j → %s", (url, outside) => {
    expect(isOutsideAddress(url)).toBe(outside);
  });
});

describe("opening links", () => {
  it("in a browser opens outside addresses in a new context without opener, and ignores the rest", async () => {
    await openOutsideLink("HTTPS://example.com");
    await openWebWindow("https://example.com/w", "W");
    await openOutsideLink("mailto:x@y.z");
    await openWebWindow("example.com");
    expect(openSpy.mock.calls).toEqual([
      ["HTTPS://example.com", "_blank", "noopener,noreferrer"],
      ["https://example.com/w", "_blank", "noopener,noreferrer"],
    ]);
  });

  it("on the desktop uses open_url and open_web_window; non-addresses never reach a command", async () => {
    const fake = installFakeShell();
    await openOutsideLink("https://a.example");
    await openWebWindow("https://b.example");
    await openWebWindow("https://c.example", "Title");
    await openOutsideLink("file:///x");
    await openWebWindow("no-scheme");
    expect(fake.calls).toEqual([
      { cmd: "open_url", args: { url: "https://a.example" } },
      { cmd: "open_web_window", args: { url: "https://b.example", title: null } },
      { cmd: "open_web_window", args: { url: "https://c.example", title: "Title" } },
    ]);
    expect(openSpy).not.toHaveBeenCalled();
  });

  it("falls back along web window → open_url → browser, each once", async () => {
    const fake = installFakeShell(async () => {
      throw "nope";
    });
    await openWebWindow("https://a.example");
    expect(fake.calls.map((c) => c.cmd)).toEqual(["open_web_window", "open_url"]);
    expect(openSpy).toHaveBeenCalledTimes(1);
  });
});

describe("link interception", () => {
  it("does nothing off the desktop", () => {
    const remove = installLinkInterception();
    expect(window.open).toBe(openSpy);
    remove();
  });

  it("routes outside anchors and window.open to the user's browser; leaves the rest to the web view", async () => {
    const fake = installFakeShell(async (cmd) => {
      if (cmd === "open_url") throw "no browser";
      return null;
    });
    const remove = installLinkInterception();
    document.body.innerHTML = `
      <a id="up" href="HTTPS://example.com/x"><span id="inner">go</span></a>
      <a id="rel" href="notes/a.md">rel</a>
      <a id="mail" href="mailto:a@b.c">mail</a>`;
    const click = (id: string, init: MouseEventInit = {}, cancelFirst = false) => {
      const ev = new MouseEvent("click", { bubbles: true, cancelable: true, button: 0, ...init });
      if (cancelFirst) ev.preventDefault();
      document.getElementById(id)!.dispatchEvent(ev);
      return ev;
    };
    expect(click("inner").defaultPrevented).toBe(true);
    expect(click("rel").defaultPrevented).toBe(false);
    expect(click("mail").defaultPrevented).toBe(false);
    click("up", { button: 1 });
    click("up", {}, true);
    await flush();
    // open_url failed, so the address went once through the kept opening function.
    expect(fake.calls).toEqual([{ cmd: "open_url", args: { url: "HTTPS://example.com/x" } }]);
    expect(openSpy.mock.calls).toEqual([["HTTPS://example.com/x", "_blank", "noopener,noreferrer"]]);

    openSpy.mockClear();
    expect(window.open("https://page.example", "_blank")).toBeNull();
    window.open("/inside", "x", "popup");
    await flush();
    expect(fake.calls.map((c) => c.args)).toContainEqual({ url: "https://page.example" });
    // The relative address went straight through; the outside one after open_url failed.
    expect(openSpy.mock.calls).toEqual([
      ["/inside", "x", "popup"],
      ["https://page.example", "_blank", "noopener,noreferrer"],
    ]);

    remove();
    expect(window.open).toBe(openSpy);
    expect(click("inner").defaultPrevented).toBe(false);
  });

  it("opens through the web view's own function even under a second interception", async () => {
    const fake = installFakeShell(async () => {
      throw "no browser";
    });
    const removeFirst = installLinkInterception();
    const removeSecond = installLinkInterception();
    window.open("https://twice.example");
    await flush();
    expect(fake.calls).toHaveLength(1);
    expect(openSpy.mock.calls).toEqual([["https://twice.example", "_blank", "noopener,noreferrer"]]);
    removeSecond();
    removeFirst();
    expect(window.open).toBe(openSpy);
  });
});

describe("notify", () => {
  afterEach(() => {
    delete (window as { Notification?: unknown }).Notification;
  });

  function fakeNotification(permission: NotificationPermission, answer: NotificationPermission = permission) {
    const shown: Array<[string, NotificationOptions | undefined]> = [];
    const request = vi.fn(async () => answer);
    const N = Object.assign(
      function (this: unknown, title: string, options?: NotificationOptions) {
        shown.push([title, options]);
      },
      { permission, requestPermission: request },
    );
    (window as { Notification?: unknown }).Notification = N;
    return { shown, request };
  }

  it.each([
    ["granted", "granted", true, 0],
    ["default", "granted", true, 1],
    ["default", "denied", false, 1],
    ["denied", "denied", false, 0],
  ] as const)("browser with permission %s (asked: %s) answers %s", async (permission, answer, ok, asks) => {
    const n = fakeNotification(permission, answer);
    expect(await notify("T", "B")).toBe(ok);
    expect(n.request).toHaveBeenCalledTimes(asks);
    expect(n.shown).toEqual(ok ? [["T", { body: "B" }]] : []);
  });

  it("answers false without a notification facility, and on the desktop follows notify_os", async () => {
    expect(await notify("T", "B")).toBe(false);
    let fail = false;
    const fake = installFakeShell(async () => {
      if (fail) throw "x";
      return null;
    });
    expect(await notify("T", "B")).toBe(true);
    fail = true;
    expect(await notify("T", "B")).toBe(false);
    expect(fake.calls[0]).toEqual({ cmd: "notify_os", args: { title: "T", body: "B" } });
  });
});

describe("desktop wrappers", () => {
  it("answer neutral values off the desktop", async () => {
    expect(await isLoginItemEnabled()).toBe(false);
    await expect(setLoginItem(true)).resolves.toBeUndefined();
    expect(await islandMetrics()).toEqual({ top: 0, notchWidth: 0 });
  });

  it("pass a login-item failure on, and log island failures without throwing", async () => {
    installFakeShell(async (cmd) => {
      if (cmd === "is_autostart_enabled") return "yes";
      if (cmd === "island_metrics") return { top: 24, notchWidth: "wide" };
      throw "refused";
    });
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    expect(await isLoginItemEnabled()).toBe(false);
    await expect(setLoginItem(true)).rejects.toBe("refused");
    expect(await islandMetrics()).toEqual({ top: 24, notchWidth: 0 });
    await islandShow();
    expect(log).toHaveBeenCalledWith("[island] show failed:", "refused");
    await expect(setStickyNoteCollapsed(true, 1, 1)).resolves.toBeUndefined();
    await expect(closeStickyNote()).resolves.toBeUndefined();
  });

  it("call only commands the shell has: the rest are skipped or take the off-desktop road", async () => {
    // a shell built without its floating windows
    const windows = [
      "island_show",
      "island_metrics",
      "set_sticky_note_window_collapsed",
      "close_sticky_note_window",
      "open_pip_window",
      "open_web_window",
    ];
    const fake = installFakeShell(
      async () => null,
      BUILT_COMMANDS.filter((c) => !windows.includes(c)),
    );
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    await islandShow();
    expect(await islandMetrics()).toEqual({ top: 0, notchWidth: 0 });
    await setStickyNoteCollapsed(true, 1, 1);
    await closeStickyNote();
    openPip("/w", "a.md");
    await openWebWindow("https://a.example");
    expect(await notify("T", "B")).toBe(true); // the desktop's notify_os
    expect(fake.calls.map((c) => c.cmd)).toEqual(["open_url", "notify_os"]);
    expect(error).not.toHaveBeenCalled();
  });

  it("pass on only island statuses that the reader accepts", () => {
    const fake = installFakeShell();
    const got: unknown[] = [];
    return new Promise<void>((resolve) => {
      const off = onIslandStatus(
        (raw) => (raw && typeof raw === "object" ? raw : null),
        (s) => got.push(s),
      );
      setTimeout(() => {
        fake.emit("island://status", { tasks: [] });
        fake.emit("island://status", "garbage");
        expect(got).toEqual([{ tasks: [] }]);
        off();
        resolve();
      }, 0);
    });
  });

  it.each([
    [true, 0, 0, 168, 44],
    [false, 200, 100, 280, 240],
    [false, 500, 600, 500, 600],
  ])("sticky pop-up collapsed=%s asked %d×%d gets %d×%d plus the frame", async (collapsed, w, h, width, height) => {
    const resize = vi.spyOn(window, "resizeTo").mockImplementation(() => {});
    vi.spyOn(window, "outerHeight", "get").mockReturnValue(800);
    vi.spyOn(window, "innerHeight", "get").mockReturnValue(770);
    await setStickyNoteCollapsed(collapsed, w, h);
    expect(resize).toHaveBeenCalledWith(width, height + 30);
  });
});
