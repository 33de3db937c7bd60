// The AI chat panel switching to a session of 400 Markdown answers with code blocks, in headless
// Chromium: the session's tab clicked to the painted frame (the panel takes the long session from
// the store and draws every answer in its message rows), against the same answers through the bare
// Markdown renderer (react-markdown with the same code blocks) in a plain list, mounted to the
// painted frame in the same page. Measured in interleaved pairs after an uncounted one; target
// ≤ 1.3×. Results: bench/results/chat_panel.txt and the figures table.
//   cd web && node ../bench/chat_panel_bench.mjs [pairs=9] [messages=400]
import {
  bundleHarness,
  launchChromium,
  loadLine,
  openScriptPage,
  pairs,
  pairsLine,
  recordRatio,
  report,
  serveBlankPage,
  writeResults,
} from "./lib/pages.mjs";

const PAIRS = Number(process.argv[2] ?? 9);
const MESSAGES = Number(process.argv[3] ?? 400);

const { lines, say } = report();
say(`The chat panel switching to a session of ${MESSAGES} Markdown answers with code blocks (${PAIRS} interleaved pairs)`);

const script = await bundleHarness("e2e/harness/chat-panel.ts", "ChatPanel");
const blank = await serveBlankPage();
const browser = await launchChromium(["--no-sandbox", "--disable-gpu"]);
try {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  const { page, errors } = await openScriptPage(context, blank.origin, script);
  await page.evaluate((n) => window.ChatPanel.mountPanel(n), MESSAGES);
  const check = (got, what) => {
    if (got.rows !== MESSAGES) throw new Error(`${what} showed ${got.rows} answers, not ${MESSAGES}`);
    return got;
  };
  const r = await pairs(
    PAIRS,
    async () => check(await page.evaluate(() => window.ChatPanel.timeSwitch()), "the panel"),
    async () => check(await page.evaluate(() => window.ChatPanel.timePlain()), "the plain list"),
  );
  if (errors.length) throw new Error(`page errors: ${errors.join(" | ")}`);
  say(pairsLine("  switch to the long session vs the bare renderer's list", r, "bare list"));
  say(`  ${loadLine()}`);
  recordRatio("session switch ÷ bare renderer list", r, 1.3);
  writeResults("chat_panel.txt", lines);
} finally {
  await browser.close();
  blank.close();
}
