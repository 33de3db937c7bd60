// What the desktop benchmarks share: the application started by WebKitWebDriver (the tests' own
// client, loaded from its TypeScript source) with a private home, a fresh workspace folder holding
// one note, and a session whose page has mounted. Run under bench/lib/desktop_node.sh, which sets
// ORVANE_EXE and DISPLAY.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, readlinkSync, realpathSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

import { requireWeb, web } from "./pages.mjs";

/**
 * Starts the application on a workspace folder "orvane-bench-<name>-*" whose "Readme.md" holds
 * `readme`, with `env` added to its environment; answers { session, folder, close }. `close` ends
 * the session, stops the driver (and with it the application) and removes the home and the folder.
 */
export async function startDesktop(name, readme, env = {}) {
  if (!process.env.ORVANE_EXE || !process.env.DISPLAY)
    throw new Error(
      `set ORVANE_EXE and DISPLAY (bench/lib/desktop_node.sh does)`,
    );
  const { runnerImport } = requireWeb("vite");
  const { Driver, tempHome } = (
    await runnerImport(join(web, "e2e", "desktop", "webdriver.ts"))
  ).module;
  const home = tempHome();
  const folder = mkdtempSync(join(tmpdir(), `orvane-bench-${name}-`));
  writeFileSync(join(folder, "Readme.md"), readme);
  const dispose = () => {
    home.dispose();
    rmSync(folder, { recursive: true, force: true });
  };
  let driver;
  try {
    driver = await Driver.start({ ...home.env, ...env });
    const session = await driver.newSession();
    await session.waitForPage();
    return {
      session,
      folder,
      close: async () => {
        try {
          await session.end();
        } finally {
          driver.stop();
          dispose();
        }
      },
    };
  } catch (error) {
    driver?.stop();
    dispose();
    throw error;
  }
}

// Runs `body` as an async function in the page (its arguments as `input`) and answers what it
// returns; an error thrown there is thrown here with its message.
export const inPage = async (session, body, args = []) => {
  const got = await session.executeAsync(
    `const done = arguments[arguments.length - 1];
     (async (...input) => { ${body} })(...Array.prototype.slice.call(arguments, 0, -1)).then((v) => done({ v }), (e) => done({ thrown: String(e && e.message ? e.message : e) }));`,
    args,
  );
  if (got?.thrown) throw new Error(got.thrown);
  return got.v;
};

/** A field of a process's /proc status in KiB (VmRSS, VmHWM), NaN when it cannot be read. */
export const statusKiB = (pid, field) => {
  try {
    const m = readFileSync(`/proc/${pid}/status`, "utf8").match(new RegExp(`^${field}:\\s+(\\d+) kB`, "m"));
    return m ? Number(m[1]) : NaN;
  } catch {
    return NaN;
  }
};

/** Forgets a process's peak, so that VmHWM is the peak from now on. */
export const resetPeak = (pid) => {
  try {
    writeFileSync(`/proc/${pid}/clear_refs`, "5");
  } catch {
    // kept as it is: the peak then includes the start
  }
};

/** The application's process started last (ORVANE_EXE) and its main window's web process (its first child named WebKitWebProces…). */
export function appProcesses() {
  const exe = realpathSync(process.env.ORVANE_EXE);
  const all = readdirSync("/proc").filter((d) => /^\d+$/.test(d));
  const info = (pid) => {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      return { pid: Number(pid), ppid: Number(fields[1]), start: Number(fields[19]), comm: stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")")) };
    } catch {
      return null;
    }
  };
  const mains = all
    .filter((pid) => {
      try {
        return readlinkSync(`/proc/${pid}/exe`) === exe;
      } catch {
        return false;
      }
    })
    .map(info)
    .filter(Boolean)
    .sort((a, b) => b.start - a.start);
  if (!mains.length) throw new Error(`no ${exe} process`);
  const main = mains[0];
  // the main window's web process is the first one started (the floating windows' come after it;
  // /proc lists them in no set order)
  const web = all
    .map(info)
    .filter((p) => p && p.ppid === main.pid && p.comm.startsWith("WebKitWebProces"))
    .sort((a, b) => a.start - b.start || a.pid - b.pid)[0];
  if (!web) throw new Error("no web process");
  return { main: main.pid, web: web.pid };
}

/**
 * A workspace of `count` notes made by the workspace benchmark's generator (nested shape, no other
 * files, 5 wiki links a note) in a new folder "<prefix>-<count>-*" under WORK or the system's
 * temporary folder; answers its path.
 */
export function generateWorkspace(prefix, count) {
  const generator = resolve(web, "..", process.env.BUILD ?? "build", "bench", "orvane_workspace_bench");
  const dir = mkdtempSync(join(process.env.WORK ?? tmpdir(), `${prefix}-${count}-`));
  rmSync(dir, { recursive: true });
  execFileSync(generator, ["gen", dir, "nested", String(count), "0", "5"], { stdio: "ignore" });
  return dir;
}
