// What the desktop benchmarks share: the application started by WebKitWebDriver (the tests' own
// client, loaded from its TypeScript source) with a private home, a fresh workspace folder holding
// one note, and a session whose page has mounted. Run under bench/lib/desktop_node.sh, which sets
// ORVANE_EXE and DISPLAY.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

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
