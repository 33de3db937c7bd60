// The island, the floating windows and the status bar's system figures in the real application,
// under a window manager (openbox) on the tests' display; the windows read with xdotool, xwininfo
// and xprop.
import { execFileSync, spawn, type ChildProcess } from "node:child_process";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { openFolder, shows } from "./steps";
import { inPage, until, useApp } from "./webdriver";

let wm: ChildProcess | undefined;
beforeAll(async () => {
  wm = spawn("openbox", ["--sm-disable"], { stdio: "ignore" });
  await new Promise((r) => setTimeout(r, 500));
});
afterAll(() => {
  wm?.kill("SIGTERM");
});

const x = (cmd: string, ...args: string[]) => execFileSync(cmd, args, { encoding: "utf8" });

function windowsNamed(name: string): string[] {
  try {
    return x("xdotool", "search", "--onlyvisible", "--name", `^${name}$`).trim().split("\n").filter(Boolean);
  } catch {
    return [];
  }
}

function geometry(id: string): { x: number; y: number; width: number; height: number } {
  const info = x("xwininfo", "-id", id);
  const n = (label: string) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)![1]);
  return { x: n("Absolute upper-left X"), y: n("Absolute upper-left Y"), width: n("Width"), height: n("Height") };
}

const screenWidth = () => Number(/dimensions:\s+(\d+)x/.exec(x("xdpyinfo"))![1]);

const call = (name: string, args: object = {}) =>
  `try { return { ok: await window.__ORVANE__.invoke(${JSON.stringify(name)}, ${JSON.stringify(args)}) }; } catch (e) { return { error: String(e?.message ?? e) }; }`;

const pause = (ms: number) => new Promise((r) => setTimeout(r, ms));

describe("the island window", () => {
  const app = useApp();

  it("shows once, top centre, above everything on every desktop, off the task bar", async () => {
    const s = app.session;
    expect(await inPage(s, call("island_show"))).toEqual({ ok: null });
    expect(await inPage(s, call("island_show"))).toEqual({ ok: null });
    const ids = await until(
      () => windowsNamed("ORVANE Island"),
      (l) => l.length > 0,
    );
    expect(ids).toHaveLength(1);
    const width = screenWidth();
    const g = await until(
      () => geometry(ids[0]),
      (r) => r.width === 360 && r.height === 36,
    );
    expect(g).toEqual({ x: Math.floor((width - 360) / 2), y: 0, width: 360, height: 36 });
    const state = x("xprop", "-id", ids[0], "_NET_WM_STATE", "_NET_WM_DESKTOP");
    for (const flag of ["_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"]) expect(state).toContain(flag);
    // on every desktop: sticky, which openbox writes as the desktop "all" (0xFFFFFFFF)
    expect(state.includes("_NET_WM_STATE_STICKY") || state.includes("_NET_WM_DESKTOP(CARDINAL) = 4294967295")).toBe(true);

    // a new size keeps the centre and the top edge; nonsense sizes are refused or clamped, never fatal
    expect(await inPage(s, call("island_set_size", { width: 500, height: 80 }))).toEqual({ ok: null });
    expect(
      await until(
        () => geometry(ids[0]),
        (r) => r.width === 500,
      ),
    ).toEqual({ x: Math.floor((width - 500) / 2), y: 0, width: 500, height: 80 });
    expect(await inPage(s, call("island_set_size", { width: -5, height: -5 }))).toEqual({ ok: null });
    expect(await inPage<{ error?: string }>(s, call("island_set_size", { width: null, height: 10 }))).toHaveProperty("error");
    expect(await inPage(s, call("island_set_size", { width: 360, height: 36 }))).toEqual({ ok: null });
    expect(
      await until(
        () => geometry(ids[0]),
        (r) => r.width === 360,
      ),
    ).toEqual(g);
    expect(await inPage(s, call("island_metrics"))).toEqual({ ok: { top: 0, notchWidth: 0 } });
  });

  it("reports a click outside it to the island alone; none inside or while hidden", async () => {
    const s = app.session;
    const main = await s.windowHandle();
    const handles = await until(
      () => s.windowHandles(),
      (h) => h.length >= 2,
    );
    const island = handles.find((h) => h !== main)!;
    const listen = `window.__clicks = 0; await window.__ORVANE__.listen("island://outside-click", () => { window.__clicks++; }); return true;`;
    await inPage(s, listen);
    await s.switchToWindow(island);
    await inPage(s, listen);
    await s.switchToWindow(main);
    const [id] = windowsNamed("ORVANE Island");
    const g = geometry(id);
    const clicks = async () => {
      await s.switchToWindow(island);
      const inIsland = await s.execute<number>("return window.__clicks");
      await s.switchToWindow(main);
      return [inIsland, await s.execute<number>("return window.__clicks")];
    };
    x("xdotool", "mousemove", "200", "600", "click", "1");
    expect(await until(clicks, (c) => c[0] === 1)).toEqual([1, 0]);
    x("xdotool", "mousemove", String(g.x + 10), String(g.y + 10), "click", "1");
    await pause(500);
    expect(await clicks()).toEqual([1, 0]);
    await inPage(s, call("island_hide"));
    x("xdotool", "mousemove", "200", "600", "click", "1");
    await pause(500);
    expect(await clicks()).toEqual([1, 0]);
  });
});

describe("the floating windows", () => {
  const app = useApp();

  it("refuses a hostile PiP target, rebuilds the PiP, opens the sticky note and refuses its commands elsewhere", async () => {
    const s = app.session;
    expect(await inPage(s, call("open_pip_window", { target: '0;document.title="owned";0' }))).toEqual({ error: "invalid PiP target" });
    expect(await inPage(s, call("open_pip_window", { target: JSON.stringify({ root: "/w", rel: "a</script>.md" }) }))).toEqual({ ok: null });
    expect(
      await until(
        () => windowsNamed("ORVANE — PIP"),
        (l) => l.length === 1,
      ),
    ).toHaveLength(1);
    expect(await inPage(s, call("open_pip_window", { target: JSON.stringify({ root: "/w", rel: "b.md" }) }))).toEqual({ ok: null });
    await pause(500);
    expect(windowsNamed("ORVANE — PIP")).toHaveLength(1);
    expect(await inPage(s, call("open_pip_window", { target: JSON.stringify({ root: "/w", rel: "sticky://x" }) }))).toEqual({ ok: null });
    const [sticky] = await until(
      () => windowsNamed("ORVANE — Sticky Note"),
      (l) => l.length === 1,
    );
    expect(
      await until(
        () => geometry(sticky),
        (r) => r.width === 420,
      ),
    ).toMatchObject({ width: 420, height: 480 });
    expect(await inPage(s, call("close_sticky_note_window"))).toEqual({ error: "Sticky Note 창에서만 닫을 수 있습니다." });
    expect(await inPage(s, call("set_sticky_note_window_collapsed", { collapsed: true, expandedWidth: 1, expandedHeight: 1 }))).toEqual({
      error: "Sticky Note 창에서만 크기를 변경할 수 있습니다.",
    });
    expect(windowsNamed("ORVANE — Sticky Note")).toHaveLength(1);

    // each window's page got its own target; the sticky note folds and unfolds itself
    const main = await s.windowHandle();
    const targets: Record<string, string> = {};
    for (const h of await s.windowHandles()) {
      if (h === main) continue;
      await s.switchToWindow(h);
      const rel = await s.execute<string | null>("return window.__ORVANE_PIP__?.rel ?? null");
      if (rel) targets[rel] = h;
    }
    expect(Object.keys(targets).sort()).toEqual(["b.md", "sticky://x"]);
    await s.switchToWindow(targets["sticky://x"]);
    expect(await s.execute("return document.documentElement.classList.contains('orv-sticky-note-mode')")).toBe(true);
    expect(await inPage(s, call("set_sticky_note_window_collapsed", { collapsed: true, expandedWidth: 900, expandedHeight: 900 }))).toEqual({
      ok: null,
    });
    expect(
      await until(
        () => geometry(sticky),
        (r) => r.width === 168,
      ),
    ).toMatchObject({ width: 168, height: 44 });
    expect(await inPage(s, call("set_sticky_note_window_collapsed", { collapsed: false, expandedWidth: 100, expandedHeight: 100 }))).toEqual({
      ok: null,
    });
    expect(
      await until(
        () => geometry(sticky),
        (r) => r.width === 280,
      ),
    ).toMatchObject({ width: 280, height: 240 });
    await s.switchToWindow(main);
  });

  it("opens web windows of http(s) addresses only, one per address text", async () => {
    const s = app.session;
    expect(await inPage(s, call("open_web_window", { url: "ftp://example.com/", title: null }))).toEqual({
      error: "refusing to open non-http(s) scheme: ftp",
    });
    expect(await inPage(s, call("open_web_window", { url: "javascript:alert(1)", title: null }))).toEqual({
      error: "refusing to open non-http(s) scheme: javascript",
    });
    expect(await inPage(s, call("open_web_window", { url: "HTTP://127.0.0.1:9/", title: "Loop" }))).toEqual({ ok: null });
    expect(await inPage(s, call("open_web_window", { url: "HTTP://127.0.0.1:9/", title: "Loop" }))).toEqual({ ok: null });
    expect(
      await until(
        () => windowsNamed("Loop"),
        (l) => l.length === 1,
      ),
    ).toHaveLength(1);
    await pause(300);
    expect(windowsNamed("Loop")).toHaveLength(1);
    expect(await inPage(s, call("open_web_window", { url: "http://127.0.0.1:9", title: "Loop" }))).toEqual({ ok: null });
    expect(
      await until(
        () => windowsNamed("Loop"),
        (l) => l.length === 2,
      ),
    ).toHaveLength(2);
  });

  it("reads the system figures and shows them in the status bar", async () => {
    const got = await inPage<{ ok: { memTotalBytes: number; memUsedBytes: number } }>(app.session, call("system_stats_read"));
    expect(got.ok.memTotalBytes).toBeGreaterThan(0);
    expect(got.ok.memUsedBytes).toBeLessThanOrEqual(got.ok.memTotalBytes);
    const folder = mkdtempSync(join(tmpdir(), "orvane-stats-"));
    try {
      writeFileSync(join(folder, "Welcome.md"), "# Welcome\n");
      await openFolder(app.session, folder, { tabs: ["Welcome.md"] });
      expect(await shows(app.session, ".orv-statusbar__chip.orv-statusbar__sys .orv-statusbar__meter-fill")).toBe(true);
      const title = await app.session.execute<string>("return document.querySelector('.orv-statusbar__sys').title");
      expect(title).toMatch(/^(Memory|메모리|メモリ) .+ \/ .+ \(\d+%\)/);
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  });
});
