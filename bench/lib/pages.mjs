// What the page benchmarks share: the front end's packages, the real local bridge program, a free
// loopback port, the static export served by web/e2e/serve.mjs, Debian's Chromium and the figures.
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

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

/**
 * A front-end module (relative to web/) bundled for production as a classic script that sets
 * `window[name]`, with the style sheets it imports put into the page first.
 */
export async function bundleForPage(entry, name) {
  const vite = await import(pathToFileURL(requireWeb.resolve("vite")).href);
  const out = await vite.build({
    configFile: false,
    logLevel: "silent",
    root: web,
    resolve: { alias: { "@": web } },
    define: {
      "process.env.NODE_ENV": JSON.stringify("production"),
      "process.env.NEXT_PUBLIC_SERVICE_ADDRESSES": "undefined",
      "process.env.NEXT_PUBLIC_SHARE_SERVER_URL": "undefined",
    },
    oxc: { jsx: { development: false } },
    build: {
      write: false,
      minify: true,
      lib: { entry: join(web, entry), formats: ["iife"], name, fileName: () => "bundle.js" },
    },
  });
  const { output } = Array.isArray(out) ? out[0] : out;
  const css = output.filter((o) => o.type === "asset" && o.fileName.endsWith(".css")).map((o) => String(o.source));
  const style = `document.head.append(Object.assign(document.createElement("style"), { textContent: ${JSON.stringify(css.join("\n"))} }));`;
  return `${style}\n${output.find((o) => o.type === "chunk").code}`;
}
