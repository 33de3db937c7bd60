// The agents' usage in the application: the fake codex, installed in a private home, answers the
// usage exchange of `codex app-server`; its shares show on its status-bar chip and in its panel.
import { mkdirSync, mkdtempSync, rmSync, symlinkSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { afterAll, describe, expect, it } from "vitest";

import { openFolder } from "./steps";
import { until, useApp } from "./webdriver";

const home = mkdtempSync(join(tmpdir(), "orvane-usage-home-"));
const notes = join(home, "notes");
const fake = fileURLToPath(new URL("../../../src/testing/fake_agent.py", import.meta.url));
mkdirSync(join(home, ".local", "bin"), { recursive: true });
mkdirSync(notes);
symlinkSync(fake, join(home, ".local", "bin", "codex"));

// An hour and a half ahead, in whole seconds, so that the chip reads 1h30m or 1h29m.
const resetsAt = Math.floor(Date.now() / 1000) + 90 * 60 + 30;
const server = {
  replies: [
    {
      id: 1,
      result: {
        rateLimits: {
          primary: { usedPercent: 12.4, windowDurationMins: 300, resetsAt },
          secondary: { usedPercent: 75, windowDurationMins: 10080 },
          planType: "plus",
        },
      },
    },
  ],
};

describe("agent usage in the status bar", () => {
  // No login shell to capture: the tools are found in the home's .local/bin. No claude there, so
  // only the Codex chip shows.
  const app = useApp({ HOME: home, SHELL: "", ORVANE_FAKE_APP_SERVER: JSON.stringify(server) });
  afterAll(() => rmSync(home, { recursive: true, force: true }));

  it("shows the fake codex's usage on its chip and in its panel", async () => {
    const s = app.session;
    await openFolder(s, notes, { shows: ".orv-statusbar" });
    const chip = await until(
      () => s.execute<string>(`return document.querySelector(".orv-statusbar__usage--codex")?.textContent ?? ""`),
      (t) => t !== "",
      20_000,
    );
    expect(chip).toMatch(/^88% 1h(30|29)m · 25% 7d$/);
    expect(await s.execute<boolean>(`return document.querySelector(".orv-statusbar__usage--claude") == null`)).toBe(true);
    const label = await s.execute<string>(`return document.querySelector(".orv-statusbar__usage--codex").getAttribute("aria-label")`);
    expect(label).toMatch(/^Codex usage remaining · plus · 5h: 88% left · Resets in 1h (30|29)m$/);

    await s.execute(`document.querySelector(".orv-statusbar__usage--codex").click(); return true;`);
    const panel = await until(
      () => s.execute<string>(`return document.querySelector(".orv-cusage--codex")?.innerText ?? ""`),
      (t) => t !== "",
    );
    expect(panel).toContain("Codex");
    expect(panel).toContain("Updated just now");
    expect(panel).toContain("88% left");
    expect(panel).toContain("25% left");
    expect(panel).toContain("ChatGPT · plus");
    expect(panel).toContain("Open ChatGPT account");
    await s.execute(`document.querySelector(".orv-cusage__backdrop").click(); return true;`);
    expect(
      await until(
        () => s.execute<boolean>(`return document.querySelector(".orv-cusage") == null`),
        (v) => v,
      ),
    ).toBe(true);
  }, 60_000);
});
