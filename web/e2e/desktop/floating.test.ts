// The island, the floating windows and the status bar's system figures in the real application,
// under a window manager (openbox) on the tests' display; the windows read with xdotool, xwininfo
// and xprop.
import { execFileSync, spawn, type ChildProcess } from "node:child_process";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { dirname } from "node:path";
import { readFileSync } from "node:fs";

import { openFolder, shows } from "./steps";
import { exe, inPage, until, useApp, type Session } from "./webdriver";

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

  it("shows at start and once, top centre, above everything on every desktop, off the task bar", async () => {
    const s = app.session;
    // the main window's start shows it, and its page draws the idle strip: 14 + 252 wide, 34 + 2 high
    const ids = await until(
      () => windowsNamed("ORVANE Island"),
      (l) => l.length > 0,
    );
    expect(await inPage(s, call("island_show"))).toEqual({ ok: null });
    expect(await inPage(s, call("island_show"))).toEqual({ ok: null });
    await pause(300);
    expect(windowsNamed("ORVANE Island")).toEqual(ids);
    const width = screenWidth();
    const g = await until(
      () => geometry(ids[0]),
      (r) => r.width === 266 && r.height === 36,
    );
    expect(g).toEqual({ x: Math.floor((width - 266) / 2), y: 0, width: 266, height: 36 });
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
    expect(await inPage(s, call("island_set_size", { width: 266, height: 36 }))).toEqual({ ok: null });
    expect(
      await until(
        () => geometry(ids[0]),
        (r) => r.width === 266,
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

const xshot = join(dirname(exe), "orvane_xshot");
/** A picture of a window's area from the display (binary PPM bytes). */
function picture(id: string, dir: string, name: string): Buffer {
  const g = geometry(id);
  const file = join(dir, `${name}.ppm`);
  execFileSync(xshot, [String(g.x), String(g.y), String(g.width), String(g.height), file]);
  return readFileSync(file);
}

/** The window handle of the page whose document satisfies `test` (a script's body answering a boolean). */
async function handleWhere(s: Session, test: string): Promise<string | null> {
  const main = await s.windowHandle();
  try {
    for (const h of await s.windowHandles()) {
      await s.switchToWindow(h);
      if (await s.execute<boolean>(test)) return h;
    }
    return null;
  } finally {
    await s.switchToWindow(main);
  }
}

describe("the island's view and the sticky note", () => {
  const app = useApp();

  it("draws at start, reports its page ready, and shows what the main window publishes", async () => {
    const s = app.session;
    const [id] = await until(
      () => windowsNamed("ORVANE Island"),
      (l) => l.length > 0,
    );
    const island = await until(
      () => handleWhere(s, "return document.documentElement.dataset.orvaneRole === 'island' && document.documentElement.dataset.orvaneReady === 'true'"),
      (h) => h !== null,
    );
    await until(
      () => geometry(id),
      (g) => g.width === 266,
    );
    const dir = mkdtempSync(join(tmpdir(), "orvane-island-"));
    const folder = mkdtempSync(join(tmpdir(), "orvane-island-ws-"));
    try {
      const before = picture(id, dir, "idle");
      // the publisher in the main window sends the workspace's status once a folder is open
      writeFileSync(join(folder, "Welcome.md"), "# Welcome\n");
      await openFolder(s, folder, { tabs: ["Welcome.md"] });
      const name = folder.split("/").pop();
      expect(
        await until(
          () => inPage<{ ok: { workspaceName?: string } | null }>(s, call("island_status")),
          (r) => r.ok?.workspaceName === name,
        ),
      ).toMatchObject({ ok: { tasks: [], runningTasks: 0 } });
      // a status with work going: the strip widens (14 + 358) and draws the task
      const status = { tasks: [{ key: "ontology", label: "statusbar.bg.ontology", done: 1, total: 4 }], runningTasks: 0, pendingDecisions: 0, workspaceName: name, updatedAt: Date.now() };
      expect(await inPage(s, call("island_update", { status }))).toEqual({ ok: null });
      expect(
        await until(
          () => geometry(id),
          (g) => g.width === 372,
        ),
      ).toMatchObject({ width: 372, height: 36 });
      const main = await s.windowHandle();
      await s.switchToWindow(island!);
      expect(await s.execute<string>("return document.querySelector('.orv-island__bar').textContent")).toMatch(/1\/4/);
      await s.switchToWindow(main);
      await pause(700);
      const after = picture(id, dir, "active");
      expect(after.equals(before)).toBe(false);
    } finally {
      rmSync(dir, { recursive: true, force: true });
      rmSync(folder, { recursive: true, force: true });
    }
  });

  it("opens the composer's note as the sticky note window, which keeps its text and folds", async () => {
    const s = app.session;
    const folder = mkdtempSync(join(tmpdir(), "orvane-sticky-ws-"));
    try {
      writeFileSync(join(folder, "Welcome.md"), "# Welcome\n");
      await openFolder(s, folder, { tabs: ["Welcome.md"] });
      await s.click(await s.find('[data-rail="sticky-note"]'));
      expect(await shows(s, ".orv-sticky-composer")).toBe(true);
      await s.sendKeys(await s.find(".orv-sticky-composer__add input"), "Water the plants");
      await s.click(await s.find(".orv-sticky-composer__add button"));
      expect(await shows(s, ".orv-sticky-composer__view:not([disabled])")).toBe(true);
      await s.click(await s.find(".orv-sticky-composer__view"));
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
      const handle = await until(
        () => handleWhere(s, "return !!document.querySelector('.orv-sticky-note__text')"),
        (h) => h !== null,
      );
      const main = await s.windowHandle();
      await s.switchToWindow(handle!);
      expect(await s.execute<string[]>("return [...document.querySelectorAll('.orv-sticky-note__text')].map((e) => e.textContent)")).toEqual(["Water the plants"]);
      await s.click(await s.find(".orv-sticky-note__fold"));
      expect(
        await until(
          () => geometry(sticky),
          (r) => r.width === 168,
        ),
      ).toMatchObject({ width: 168, height: 44 });
      expect(await s.execute<string>("return document.querySelector('.orv-sticky-note__pill').textContent")).toBe("0 / 1");
      await s.click(await s.find(".orv-sticky-note__pill"));
      expect(
        await until(
          () => geometry(sticky),
          (r) => r.width === 420,
        ),
      ).toMatchObject({ width: 420, height: 480 });
      await s.switchToWindow(main);
      // the note's own item stays in the device's store for the next note
      expect(await s.execute<string>("return JSON.parse(localStorage.getItem('orvane:sticky-note')).customItems[0].text")).toBe("Water the plants");
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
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
