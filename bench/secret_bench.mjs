// Unlocking a secret note: the password key derived with PBKDF2-SHA256 over 310,000 iterations,
// the data key unwrapped and the note's payload decrypted, in headless Chromium on the served
// export and (when ORVANE_EXE names the built application and a display is set) in the desktop
// web view, against `openssl kdf` deriving the same key with the same parameters in the same run.
//
//   cd web && npx next build --webpack      (and the back end built, for the bridge and the app)
//   node ../bench/secret_bench.mjs [runs=7]
//   ORVANE_EXE=build/src/orvane DISPLAY=:N node bench/secret_bench.mjs   (adds the desktop web view)
//   (make bench runs it under bench/lib/desktop_node.sh, which sets both; with them set, a desktop
//   half that cannot run fails the benchmark)
//
// Figures, medians over the runs:
//   derive      the password key from the password (the PBKDF2 step alone);
//   unlock      derive + unwrap the 32-byte data key + decrypt a 20 KB payload and parse it, the
//               steps of opening a note with its password;
//   openssl     `openssl kdf -keylen 32 -kdfopt digest:SHA256 … PBKDF2`, process start to exit;
//   ratio       unlock ÷ openssl, the median of the runs' own ratios, each run one interleaved
//               pair (the page, then openssl on the same salt) (target: 2 or less).
// Each run checks that the page's derived bytes equal openssl's for the same password and salt.
// Results: bench/results/secret.txt.
import { spawnSync } from "node:child_process";
import {
  mkdirSync,
  mkdtempSync,
  readFileSync,
  rmSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

import { median, recordFigure, report, requireWeb, startPages, web } from "./lib/pages.mjs";
import { loadNow } from "./lib/pairs.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const RUNS = Number(process.argv[2] ?? 7);
const ITERATIONS = 310_000;
const PASSWORD = "correct horse battery staple";

/**
 * Runs in the page: seals a payload the way a conversion does, then times its opening. Answers
 * the timings and the derived bytes (hex) for the salt given, to compare with openssl.
 */
const PAGE_RUN = async ({ password, saltHex, iterations }) => {
  const s = crypto.subtle;
  const enc = new TextEncoder();
  const salt = new Uint8Array(saltHex.match(/../g).map((h) => parseInt(h, 16)));
  const AES = { name: "AES-GCM", length: 256 };
  const derive = async () => {
    const base = await s.importKey(
      "raw",
      enc.encode(password),
      "PBKDF2",
      false,
      ["deriveKey", "deriveBits"],
    );
    return {
      base,
      key: await s.deriveKey(
        { name: "PBKDF2", hash: "SHA-256", salt, iterations },
        base,
        AES,
        false,
        ["encrypt", "decrypt"],
      ),
    };
  };
  // the note as converted: a data key wrapped under the password key, a payload sealed under it
  const { base, key } = await derive();
  const bits = new Uint8Array(
    await s.deriveBits(
      { name: "PBKDF2", hash: "SHA-256", salt, iterations },
      base,
      256,
    ),
  );
  const dek = await s.generateKey(AES, true, ["encrypt", "decrypt"]);
  const wrapIv = crypto.getRandomValues(new Uint8Array(12));
  const wrapped = await s.encrypt(
    { name: "AES-GCM", iv: wrapIv },
    key,
    await s.exportKey("raw", dek),
  );
  const dataIv = crypto.getRandomValues(new Uint8Array(12));
  const payload = JSON.stringify({
    markdownBody: "A paragraph of the note. ".repeat(800),
    blocks: [],
  });
  const sealed = await s.encrypt(
    { name: "AES-GCM", iv: dataIv },
    dek,
    enc.encode(payload),
  );

  let t0 = performance.now();
  await derive();
  const deriveMs = performance.now() - t0;
  t0 = performance.now();
  const { key: again } = await derive();
  const raw = await s.decrypt({ name: "AES-GCM", iv: wrapIv }, again, wrapped);
  const opened = await s.importKey("raw", raw, AES, true, [
    "encrypt",
    "decrypt",
  ]);
  const plain = await s.decrypt(
    { name: "AES-GCM", iv: dataIv },
    opened,
    sealed,
  );
  const parsed = JSON.parse(new TextDecoder().decode(plain));
  const unlockMs = performance.now() - t0;
  if (parsed.markdownBody.length !== 20_000)
    throw new Error("the payload did not come back");
  return {
    deriveMs,
    unlockMs,
    hex: [...bits].map((b) => b.toString(16).padStart(2, "0")).join(""),
  };
};

function opensslRun(saltHex) {
  const args = [
    "kdf",
    "-keylen",
    "32",
    "-kdfopt",
    "digest:SHA256",
    "-kdfopt",
    `pass:${PASSWORD}`,
    "-kdfopt",
    `hexsalt:${saltHex}`,
    "-kdfopt",
    `iter:${ITERATIONS}`,
    "PBKDF2",
  ];
  const t0 = performance.now();
  const r = spawnSync("openssl", args, { encoding: "utf8" });
  const ms = performance.now() - t0;
  if (r.status !== 0) throw new Error(`openssl kdf failed: ${r.stderr}`);
  return { ms, hex: r.stdout.trim().replace(/:/g, "").toLowerCase() };
}

const saltHex = () =>
  [...crypto.getRandomValues(new Uint8Array(16))]
    .map((b) => b.toString(16).padStart(2, "0"))
    .join("");

/** Runs `inPage` RUNS times beside openssl on the same salts; answers the medians. */
async function measure(label, inPage, say) {
  const derive = [];
  const unlock = [];
  const openssl = [];
  const ratios = [];
  const loadBefore = loadNow();
  for (let i = 0; i < RUNS; i++) {
    const salt = saltHex();
    const page = await inPage({
      password: PASSWORD,
      saltHex: salt,
      iterations: ITERATIONS,
    });
    const peer = opensslRun(salt);
    if (page.hex !== peer.hex)
      throw new Error(
        `${label}: the page derived ${page.hex}, openssl ${peer.hex}`,
      );
    derive.push(page.deriveMs);
    unlock.push(page.unlockMs);
    openssl.push(peer.ms);
    ratios.push(page.unlockMs / peer.ms);
  }
  const load = `${loadBefore} → ${loadNow()}`;
  const m = {
    derive: median(derive),
    unlock: median(unlock),
    openssl: median(openssl),
    ratio: median(ratios),
  };
  recordFigure({ figure: `secret note unlock ÷ openssl kdf, ${label}`, value: m.ratio, unit: "×", target: "≤ 2×", met: m.ratio <= 2, load });
  say(
    `${label.padEnd(22)} derive ${m.derive.toFixed(1).padStart(7)} ms   unlock ${m.unlock.toFixed(1).padStart(7)} ms   ` +
      `openssl ${m.openssl.toFixed(1).padStart(7)} ms   ratio ${m.ratio.toFixed(2)} (median of ${RUNS} pairs; load ${load})`,
  );
  return m;
}

/** The desktop web view through WebDriver (the tests' own client), or null when it cannot run here. */
async function desktop() {
  if (!process.env.ORVANE_EXE || !process.env.DISPLAY) return null;
  const { transformWithOxc } = await import(
    pathToFileURL(requireWeb.resolve("vite")).href
  );
  const { code } = await transformWithOxc(
    readFileSync(join(web, "e2e/desktop/webdriver.ts"), "utf8"),
    "webdriver.ts",
    { lang: "ts" },
  );
  const scratch = mkdtempSync(join(tmpdir(), "orvane-bench-wd-"));
  const file = join(scratch, "webdriver.mjs");
  // the client's test-runner hooks are not used here
  writeFileSync(
    file,
    code.replace(
      /^import \{[^}]*\} from "vitest";$/m,
      "const beforeAll = () => {}, afterAll = () => {};",
    ),
  );
  const wd = await import(pathToFileURL(file).href);
  rmSync(scratch, { recursive: true, force: true });
  const home = wd.tempHome();
  const driver = await wd.Driver.start(home.env);
  const session = await driver.newSession();
  await session.waitForPage();
  const run = (args) =>
    session.executeAsync(
      `const done = arguments[arguments.length - 1];
       (${PAGE_RUN.toString()})(arguments[0]).then(done, (e) => done({ thrown: String(e) }));`,
      [args],
    );
  return {
    run: async (args) => {
      const r = await run(args);
      if (r.thrown) throw new Error(r.thrown);
      return r;
    },
    stop: async () => {
      await session.end();
      driver.stop();
      home.dispose();
    },
  };
}

const { lines, say } = report();
const folder = mkdtempSync(join(tmpdir(), "orvane-bench-secret-"));
const pages = await startPages([folder]);
try {
  say(
    `secret-note unlock: PBKDF2-SHA256 ${ITERATIONS} iterations, 32-byte key, AES-GCM unwrap + 20 KB payload; ${RUNS} runs, medians`,
  );
  const page = await pages.browser.newPage();
  await page.goto(`${pages.origin}/`);
  await measure(
    "Chromium (headless)",
    (args) => page.evaluate(PAGE_RUN, args),
    say,
  );
  // with ORVANE_EXE and DISPLAY set, a desktop half that cannot start fails the benchmark
  const desk = await desktop();
  if (desk) {
    try {
      await measure("desktop (WebKitGTK)", desk.run, say);
    } finally {
      await desk.stop();
    }
  } else if (!process.env.ORVANE_EXE || !process.env.DISPLAY) {
    say("desktop web view: not run (set ORVANE_EXE and DISPLAY)");
  }
} finally {
  await pages.stop();
  rmSync(folder, { recursive: true, force: true });
}
mkdirSync(join(here, "results"), { recursive: true });
writeFileSync(join(here, "results/secret.txt"), `${lines.join("\n")}\n`);
