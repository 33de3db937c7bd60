// The terminal pane with the real xterm in headless Chromium: Hangul typed through Chromium's own
// input-method events reaches the session once per syllable, and Shift+Enter sends ESC CR alone
// while its variants with other modifiers go to xterm.
import { expect, type Page, test } from "@playwright/test";

import { bundle } from "../bundle";

type Harness = typeof import("../harness/terminal-pane");
declare global {
  interface Window {
    TerminalHarness: Harness;
    termLog: ReturnType<Harness["mount"]>;
  }
}

let script: Promise<string> | null = null;

async function open(page: Page): Promise<void> {
  script ??= bundle("e2e/harness/terminal-pane.ts", "TerminalHarness", { styles: true });
  await page.goto("/404.html");
  await page.addScriptTag({ content: await script });
  await page.evaluate(() => void (window.termLog = window.TerminalHarness.mount()));
  await page.waitForFunction(() => window.termLog.calls.includes("terminal_create"));
  await page.locator(".xterm").click();
  await page.waitForFunction(() => document.activeElement?.classList.contains("xterm-helper-textarea"));
}

const writes = (page: Page) => page.evaluate(() => window.termLog.writes.slice());
const clear = (page: Page) => page.evaluate(() => void window.termLog.writes.splice(0));

test("Hangul composed with Chromium's input-method events is written once per syllable", async ({ page }) => {
  await open(page);
  const cdp = await page.context().newCDPSession(page);
  const compose = async (steps: string[], commit: string) => {
    for (const text of steps) await cdp.send("Input.imeSetComposition", { text, selectionStart: text.length, selectionEnd: text.length });
    await cdp.send("Input.insertText", { text: commit });
  };
  await compose(["ㅎ", "하", "한"], "한");
  await compose(["ㄱ", "그", "글"], "글");
  await compose(["ㅇ", "이"], "이");
  await page.keyboard.type("ab");
  // past the bridge's fallback for a composition xterm did not deliver
  await page.waitForTimeout(200);
  expect(await writes(page)).toEqual(["한", "글", "이", "a", "b"]);
});

test("Shift+Enter sends ESC CR alone; with Ctrl, Alt or Meta it goes to xterm", async ({ page }) => {
  await open(page);
  const pressed = async (chord: string) => {
    await clear(page);
    await page.keyboard.press(chord);
    await page.waitForTimeout(50);
    return writes(page);
  };
  expect(await pressed("Shift+Enter")).toEqual(["\x1b\r"]);
  expect(await pressed("Enter")).toEqual(["\r"]);
  // xterm's own answers for the other chords: never our ESC CR on top of them
  for (const chord of ["Control+Shift+Enter", "Alt+Shift+Enter", "Meta+Shift+Enter"]) {
    const sent = await pressed(chord);
    expect(sent.length, chord).toBeLessThanOrEqual(1);
    const plain = await pressed(chord.replace("Shift+", ""));
    expect(sent, chord).toEqual(plain);
  }
});

test("a flood of output ends with the scroll bar at its last line, and a user scrolled up stays where they are", async ({ page }) => {
  await open(page);
  const lines = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, i) => `line ${from + i}\r\n`).join("");
  const emit = (data: string) => page.evaluate((d) => window.termLog.emit("terminal://output", { id: "ime", data: d }), data);
  const rows = () => page.locator(".xterm-rows > div").allInnerTexts();
  // the slider's bottom against the track's, in pixels
  const sliderGap = () =>
    page.evaluate(() => {
      const track = document.querySelector(".xterm-scrollable-element > .scrollbar.vertical")!.getBoundingClientRect();
      const slider = document.querySelector(".xterm-scrollable-element > .scrollbar.vertical > .slider")!.getBoundingClientRect();
      return track.bottom - slider.bottom;
    });
  for (let k = 0; k < 3; k++) await emit(lines(k * 1000 + 1, k * 1000 + 1000));
  await expect.poll(async () => (await rows()).some((r) => r.trim() === "line 3000")).toBe(true);
  await expect.poll(sliderGap).toBeLessThan(1);

  for (let k = 0; k < 5; k++) await page.keyboard.press("Shift+PageUp");
  await expect.poll(async () => (await rows()).some((r) => r.trim() === "line 3000")).toBe(false);
  // the pane draws the five pages' scrolling over a few frames: the view is taken once it is still
  let shown = await rows();
  for (let still = 0, tries = 0; still < 3 && tries < 100; tries++) {
    await page.waitForTimeout(100);
    const now = await rows();
    still = JSON.stringify(now) === JSON.stringify(shown) ? still + 1 : 0;
    shown = now;
  }
  const gap = await sliderGap();
  expect(gap).toBeGreaterThan(5);
  await emit(lines(3001, 3500));
  await page.waitForTimeout(300);
  expect(await rows()).toEqual(shown);
  // the buffer is full: the rows shown move up as the oldest go, the view keeps them
  expect(await sliderGap()).toBeGreaterThanOrEqual(gap);

  for (let k = 0; k < 40; k++) await page.keyboard.press("Shift+PageDown");
  await expect.poll(async () => (await rows()).some((r) => r.trim() === "line 3500")).toBe(true);
  await expect.poll(sliderGap).toBeLessThan(1);
});

test("the echo of a key is on the pane's rows before the next frame", async ({ page }) => {
  await open(page);
  await page.keyboard.type("z");
  await expect.poll(() => writes(page)).toEqual(["z"]);
  // within one task: microtasks run, no frame comes between
  const rowsThen = await page.evaluate(async () => {
    window.termLog.emit("terminal://output", { id: "ime", data: "$ z" });
    for (let k = 0; k < 5; k++) await new Promise<void>((r) => queueMicrotask(r));
    return document.querySelector(".xterm-rows")!.textContent;
  });
  expect(rowsThen).toContain("$ z");
});

test("every flood patch finds its target in the real xterm, and its add-on puts each back on dispose", async ({ page }) => {
  const harness = await bundle("e2e/harness/xterm-patches.ts", "XtermPatchesHarness", { styles: true, minify: true });
  await page.goto("/404.html");
  await page.addScriptTag({ content: harness });
  const report = await page.evaluate(() =>
    (window as unknown as { XtermPatchesHarness: typeof import("../harness/xterm-patches") }).XtermPatchesHarness.check(),
  );
  // an xterm whose shape moved under one patch fails here by that patch's name
  expect(report.applied).toEqual(report.names);
  expect(report.paneApplied).toEqual(report.names);
  const all = Object.fromEntries(report.names.map((n) => [n, true]));
  expect(report.changed).toEqual(all);
  expect(report.restored).toEqual(all);
  expect(report.lastRows).toEqual([`line 2997 ${"x".repeat(2997 % 90)}`, `line 2998 ${"x".repeat(2998 % 90)}`, `line 2999 ${"x".repeat(2999 % 90)}`]);
  expect(report.paneLastRow).toBe("patched pane");
});
