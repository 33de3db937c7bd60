import { defineConfig } from "@playwright/test";

const port = Number(process.env.ORVANE_PAGES_PORT ?? 4310);

// Pages of the static export in Debian's Chromium; no browser is downloaded.
export default defineConfig({
  testDir: "e2e/pages",
  testMatch: "**/*.test.ts",
  fullyParallel: true,
  // On CI a page whose timing lost to the machine's load (a change heard within a second, a key
  // typed as the editor splits a block) is run once more; a real fault fails twice.
  retries: process.env.CI ? 1 : 0,
  // A page's steps wait on the machine as well as on the page: a loaded two-core runner takes
  // several times as long to bundle a harness, start a bridge or lay out a long note, so a case has
  // room beyond its own work there. A wrong answer still fails: it never turns right by waiting.
  timeout: process.env.CI ? 120_000 : 60_000,
  expect: { timeout: process.env.CI ? 15_000 : 5_000 },
  reporter: [["list"]],
  use: {
    baseURL: `http://127.0.0.1:${port}`,
    launchOptions: {
      executablePath: "/usr/bin/chromium",
      args: [
        "--no-sandbox",
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
      ],
    },
  },
  // The round trips keep every worker busy: they run after the other pages, whose checks of
  // how soon a change is heard would otherwise wait behind them.
  projects: [
    { name: "pages", testIgnore: /roundtrip\.test\.ts$/ },
    { name: "roundtrip", testMatch: /roundtrip\.test\.ts$/, dependencies: ["pages"] },
  ],
  webServer: {
    command: `node e2e/serve.mjs ${port}`,
    url: `http://127.0.0.1:${port}/`,
    reuseExistingServer: false,
  },
});
