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
