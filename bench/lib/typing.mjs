// Keystroke-to-paint latency in a page, shared by the editor benchmarks.

/** Installed in the page: records keydown → first DOM change under `root` → next animation frame. */
export function installLatencyProbe(selector) {
  const root = document.querySelector(selector);
  const w = window;
  w.__lat = [];
  let t0 = -1;
  let waiting = false;
  root.addEventListener(
    "keydown",
    () => {
      t0 = performance.now();
      waiting = true;
    },
    true,
  );
  new MutationObserver(() => {
    if (!waiting) return;
    waiting = false;
    const start = t0;
    requestAnimationFrame(() => w.__lat.push(performance.now() - start));
  }).observe(root, { subtree: true, childList: true, characterData: true });
}

/** Types `keys` letters one by one, each once the last one painted; answers their latencies in ms. */
export async function typeMeasured(page, keys) {
  await page.evaluate(() => (window.__lat = []));
  for (let i = 0; i < keys; i++) {
    await page.keyboard.type(String.fromCharCode(97 + (i % 26)));
    await page.waitForFunction((n) => window.__lat.length >= n, i + 1, {
      timeout: 5000,
    });
    await page.waitForTimeout(15);
  }
  return page.evaluate(() => window.__lat.slice());
}

/**
 * Puts the caret at the end of the middle one of the `blockSel` elements under `rootSel` (of those
 * holding the text `holding`, when given), scrolled into view, and lets the page settle 300 ms.
 */
export async function placeCaretMid(page, rootSel, blockSel, holding = null) {
  await page.evaluate(
    ([r, b, h]) => {
      const root = document.querySelector(r);
      const blocks = [...root.querySelectorAll(b)].filter(
        (x) => h === null || x.textContent.includes(h),
      );
      const target = blocks[Math.floor(blocks.length / 2)];
      target.scrollIntoView({ block: "center" });
      const range = document.createRange();
      range.selectNodeContents(target);
      range.collapse(false);
      root.focus();
      const sel = window.getSelection();
      sel.removeAllRanges();
      sel.addRange(range);
    },
    [rootSel, blockSel, holding],
  );
  await page.waitForTimeout(300);
}
