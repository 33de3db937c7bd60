// What the page benchmarks share: the front end's packages, the real local bridge program, a free
// loopback port, the static export served by web/e2e/serve.mjs, Debian's Chromium and the figures.
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer as createHttpServer } from "node:http";
import { createRequire } from "node:module";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

// (first: a driver asked to fail on purpose fails before anything else)
import { loadNow } from "./pairs.mjs";

export { pairRatio, pairs, pairsLine, recordFigure, recordRatio } from "./pairs.mjs";

/** The front end's folder and its packages, wherever a benchmark is run from. */
export const web = resolve(
  dirname(fileURLToPath(import.meta.url)),
  "../../web",
);
export const requireWeb = createRequire(join(web, "package.json"));
export const { chromium } = requireWeb("@playwright/test");

let bridgeHelper;
/**
 * Starts the real bridge program (ORVANE_BRIDGE_EXE, else build/src/orvane-bridge of this checkout)
 * with the tests' own helper, loaded from its TypeScript source; answers { url, token, stop }.
 */
export async function startBridge(roots, origins = [], env = {}) {
  if (!bridgeHelper) {
    const { transformWithOxc } = await import(
      pathToFileURL(requireWeb.resolve("vite")).href
    );
    const source = readFileSync(join(web, "e2e/bridge-program.ts"), "utf8");
    const { code } = await transformWithOxc(source, "bridge-program.ts", {
      lang: "ts",
    });
    const scratch = mkdtempSync(join(tmpdir(), "orvane-bench-bridge-"));
    const file = join(scratch, "bridge-program.mjs");
    // the helper finds the bridge relative to its own place
    writeFileSync(
      file,
      code.replace(
        '"../../build/src/orvane-bridge"',
        JSON.stringify(resolve(web, "../build/src/orvane-bridge")),
      ),
    );
    try {
      bridgeHelper = await import(pathToFileURL(file).href);
    } finally {
      rmSync(scratch, { recursive: true, force: true });
    }
  }
  return bridgeHelper.startBridge(roots, origins, env);
}

/** A loopback port nothing listens on. */
export function freePort() {
  return new Promise((res, rej) => {
    const s = createServer();
    s.listen(0, "127.0.0.1", () => {
      const { port } = s.address();
      s.close(() => res(port));
    });
    s.on("error", rej);
  });
}

/** Serves the static export (web/out) on `port` with e2e/serve.mjs; answers the child process. */
export function serveExport(port) {
  return spawn(process.execPath, [join(web, "e2e/serve.mjs"), String(port)], {
    stdio: "ignore",
  });
}

/** Waits (up to 5 s) until `base` answers. */
export async function waitForServer(base) {
  for (let i = 0; i < 100; i++) {
    try {
      await fetch(base);
      return;
    } catch {
      await new Promise((r) => setTimeout(r, 50));
    }
  }
}

/** Debian's Chromium, headless, with any more command-line switches given. */
export function launchChromium(args) {
  return chromium.launch({
    executablePath: "/usr/bin/chromium",
    ...(args ? { args } : {}),
  });
}

/**
 * The static export served on a free port (answering) and Chromium (with `chromiumArgs`), for pages
 * on browser storage; stop() closes both.
 */
export async function startExport(chromiumArgs) {
  const port = await freePort();
  const origin = `http://127.0.0.1:${port}`;
  const server = serveExport(port);
  await waitForServer(origin);
  const browser = await launchChromium(chromiumArgs);
  const stop = async () => {
    await browser.close();
    server.kill();
  };
  return { origin, browser, stop };
}

/**
 * Seeds `page`'s browser storage, once a tab session, with the workspace `root` holding `notes`
 * ([name, Markdown] pairs), all open in tabs with the first active, as a start with it stored.
 */
export function seedBrowserWorkspace(page, root, notes) {
  return page.addInitScript(
    ([root, notes]) => {
      if (sessionStorage.getItem("seeded")) return;
      sessionStorage.setItem("seeded", "1");
      const now = Date.now();
      const map = {};
      for (const [name, markdown] of notes)
        map[name] = { markdown, sidecar: "", modifiedMs: now };
      localStorage.setItem(`orvane:webworkspace:${root}`, JSON.stringify(map));
      localStorage.setItem("orvane:workspace-root", root);
      localStorage.setItem("orvane:workspace-tabs", JSON.stringify([root]));
      localStorage.setItem(
        `orvane:opendocs:${root}`,
        JSON.stringify({ tabs: notes.map((n) => n[0]), active: notes[0][0] }),
      );
    },
    [root, notes],
  );
}

/**
 * The static export served on a free port, the real bridge on `folders` letting that page in, and
 * Chromium (with `chromiumArgs`); stop() closes all three.
 */
export async function startPages(folders, chromiumArgs) {
  const port = await freePort();
  const origin = `http://127.0.0.1:${port}`;
  const server = serveExport(port);
  const bridge = await startBridge(folders, [origin]);
  const browser = await launchChromium(chromiumArgs);
  const stop = async () => {
    await browser.close();
    await bridge.stop();
    server.kill();
  };
  return { origin, bridge, browser, stop };
}

/** The median: the middle value, or the mean of the two middle values. */
export const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2
    ? s[(s.length - 1) / 2]
    : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

/** The upper median: the value at half the sorted length (the middle one for an odd count). */
export const upperMedian = (xs) =>
  [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

/** The p-th percentile, by the nearest rank below. */
export const pct = (xs, p) =>
  [...xs].sort((a, b) => a - b)[
    Math.min(xs.length - 1, Math.floor((p / 100) * xs.length))
  ];

/** A report printed as it goes, its lines kept for writing out at the end. */
export function report() {
  const lines = [];
  const say = (s) => {
    lines.push(s);
    console.log(s);
  };
  return { lines, say };
}

let bundler;
/**
 * A front-end module (`entry`, relative to web/ or absolute) bundled by web/e2e/bundle.ts as a
 * classic script that sets `window[name]`; `{ styles, minify }` as that bundler takes them.
 */
export async function bundleForPage(entry, name, options = {}) {
  if (!bundler) {
    const { runnerImport } = requireWeb("vite");
    bundler = (await runnerImport(join(web, "e2e/bundle.ts"))).module.bundle;
  }
  return bundler(entry, name, options);
}

/** A harness module bundled minified with its style sheets, as the page benchmarks load it. */
export const bundleHarness = (entry, name) =>
  bundleForPage(entry, name, { styles: true, minify: true });

/** Serves an empty page on a free loopback port; answers { origin, close }. */
export async function serveBlankPage() {
  const server = createHttpServer((_, res) =>
    res
      .writeHead(200, { "Content-Type": "text/html" })
      .end("<!doctype html><html><body style=margin:0></body></html>"),
  );
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    close: () => server.close(),
  };
}

/**
 * An empty page served on a free port, the real bridge on `folders` letting that page in, Chromium
 * (no sandbox, no GPU, gc() exposed) and a 1280 × 800 context whose pages know the bridge; stop() closes all.
 */
export async function startBridgedPages(folders) {
  const blank = await serveBlankPage();
  const bridge = await startBridge(folders, [blank.origin]);
  // gc() lets a harness collect the garbage of reading its data before either side is timed
  const browser = await launchChromium(["--no-sandbox", "--disable-gpu", "--js-flags=--expose-gc"]);
  const context = await browser.newContext({
    viewport: { width: 1280, height: 800 },
  });
  await context.addInitScript(
    (conn) => localStorage.setItem("orvane:bridge", conn),
    JSON.stringify({ url: bridge.url, token: bridge.token }),
  );
  const stop = async () => {
    await browser.close();
    await bridge.stop();
    blank.close();
  };
  return { origin: blank.origin, bridge, browser, context, stop };
}

/** A new page of `target` (a browser or a context) with `options`; `errors` gathers its page errors. */
export async function pageWithErrors(target, options) {
  const page = await target.newPage(options);
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  return { page, errors };
}

/** A new page of `context` at `origin` with `script` loaded; `errors` gathers its page errors. */
export async function openScriptPage(context, origin, script) {
  const { page, errors } = await pageWithErrors(context);
  await page.goto(origin);
  await page.addScriptTag({ content: script });
  return { page, errors };
}

/** The path of the bridge's first workspace root, as the page asks for it. */
export function firstRootPath(page, bridge) {
  return page.evaluate(
    async ({ url, token }) => {
      const res = await fetch(`${url}/api/fs/roots`, {
        headers: { Authorization: `Bearer ${token}` },
      });
      return (await res.json()).roots[0].path;
    },
    { url: bridge.url, token: bridge.token },
  );
}

/** Throws when the page reported errors. */
export function checkPageErrors(errors) {
  if (errors.length) throw new Error(`page errors: ${errors.join(" | ")}`);
}

/**
 * Chromium with one blank page (no secure context, so crypto.randomUUID is stood in for, as the
 * modules' id helpers want it at load) with `script` loaded; throws when the script failed there.
 */
export async function blankScriptPage(script) {
  const browser = await launchChromium();
  const page = await browser.newPage();
  const pageErrors = [];
  page.on("pageerror", (e) => pageErrors.push(String(e)));
  await page.setContent("<!doctype html><title>bench</title>");
  await page.addScriptTag({
    content: `crypto.randomUUID ??= () => "00000000-0000-4000-8000-" + String(Math.random()).slice(2, 14).padEnd(12, "0");`,
  });
  await page.addScriptTag({ content: script });
  if (pageErrors.length)
    throw new Error(`the bundle failed in the page: ${pageErrors.join("; ")}`);
  return { browser, page };
}

/** The machine's load average, for the report. */
export const loadLine = () => `load average during the run: ${loadNow()}`;

/** Writes a report's lines to bench/results/<file>. */
export function writeResults(file, lines) {
  const dir = resolve(dirname(fileURLToPath(import.meta.url)), "../results");
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, file), lines.join("\n") + "\n");
}

/** Runs a benchmark's `main`; a failure is printed and ends the process with status 1. */
export function runMain(main) {
  main().catch((e) => {
    console.error(e);
    process.exit(1);
  });
}

/**
 * Runs a page benchmark on the bridged pages (startBridgedPages) of the folders `serve`, with the
 * harness `[entry, name]` bundled: `body({ pages, openPage, say })`, where openPage() answers a new
 * page with the harness loaded and its errors (openScriptPage). However it ends, the pages are
 * stopped and the folders `remove` (default `serve`) removed; the report then goes to
 * bench/results/<results>, or the failure ends the process with status 1.
 */
export function runBridgedBench({
  results,
  serve,
  remove = serve,
  harness,
  body,
}) {
  runMain(async () => {
    const { lines, say } = report();
    try {
      const pages = await startBridgedPages(serve);
      try {
        const script = await bundleHarness(...harness);
        const openPage = () =>
          openScriptPage(pages.context, pages.origin, script);
        await body({ pages, openPage, say });
      } finally {
        await pages.stop();
      }
    } finally {
      for (const dir of remove) rmSync(dir, { recursive: true, force: true });
    }
    writeResults(results, lines);
  });
}
