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
