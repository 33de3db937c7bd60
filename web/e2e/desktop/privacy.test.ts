// The privacy consent in the real application: the first `calendar_request_access` shows the
// desktop's modal question, a real click (xdotool) on Allow answers it, the answer is kept in the
// data folder and read again after a restart, and the Settings' privacy tab shows it.
import { execFile, execFileSync } from "node:child_process";
import { promisify } from "node:util";
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { afterAll, describe, expect, it } from "vitest";

import { invoke, openFolder } from "./steps";
import { type Session, until, useDriver } from "./webdriver";

/** The window id of the question titled `title`, once it shows (without holding up the page's call). */
async function questionWindow(title: string): Promise<string> {
  const { stdout } = await promisify(execFile)("xdotool", ["search", "--sync", "--onlyvisible", "--name", `^${title}$`], {
    timeout: 20_000,
  });
  return stdout.trim().split("\n")[0];
}

/** Clicks the right one of the question's two buttons (GTK lays them out side by side, Allow last). */
function clickAllow(win: string): void {
  const geometry = Object.fromEntries(
    execFileSync("xdotool", ["getwindowgeometry", "--shell", win])
      .toString()
      .trim()
      .split("\n")
      .map((l) => l.split("=")),
  );
  const [x, y, w, h] = ["X", "Y", "WIDTH", "HEIGHT"].map((k) => Number(geometry[k]));
  execFileSync("xdotool", ["mousemove", "--sync", String(x + Math.round((w * 3) / 4)), String(y + h - 22), "click", "1"]);
}

const privacyRow = (s: Session, entry: string) =>
  s.execute<string | null>(`return document.querySelector('.orv-settings__privacy li[data-entry="${entry}"]')?.dataset.status ?? null`, []);

describe("the calendar consent on the desktop", () => {
  const app = useDriver({ ORVANE_PRIVACY_POLICY: "/nonexistent/privacy-policy.json" });
  const cleanup: Array<() => void> = [];
  afterAll(() => cleanup.forEach((c) => c()));

  it("asks once, keeps the answer across a restart and shows it in the privacy tab", async () => {
    const store = join(app.env.XDG_DATA_HOME, "dev.orvane.desktop", "privacy-consent.json");
    const first = await app.driver.newSession();
    try {
      await first.waitForPage();
      const answer = invoke<string>(first, "calendar_request_access", {});
      clickAllow(await questionWindow("Calendar access"));
      expect(await answer).toBe("authorized");
      expect(existsSync(store)).toBe(true);
      expect(statSync(store).mode & 0o777).toBe(0o600);
      expect(JSON.parse(readFileSync(store, "utf8"))).toEqual({ calendar: "authorized" });
    } finally {
      await first.end();
    }

    const second = await app.driver.newSession();
    try {
      await second.waitForPage();
      // The settings live in a workspace's window.
      const folder = mkdtempSync(join(tmpdir(), "orvane-desktop-privacy-"));
      writeFileSync(join(folder, "Welcome.md"), "Hello\n");
      cleanup.push(() => rmSync(folder, { recursive: true, force: true }));
      await openFolder(second, folder, { shows: '.orv-page[data-path="Welcome.md"]' });
      // Determined: answered at once, nothing asked.
      expect(await invoke<string>(second, "calendar_request_access", {})).toBe("authorized");
      expect(await invoke<string>(second, "contacts_authorization_status", {})).toBe("notDetermined");
      expect(await invoke<null>(second, "open_privacy_settings", { pane: "calendars" })).toBeNull();
      expect(await until(() => privacyRow(second, "calendar"), (v) => v === "authorized")).toBe("authorized");
      expect(await privacyRow(second, "contacts")).toBe("notDetermined");
      const refused = await invoke<{ thrown?: string }>(second, "open_privacy_settings", { pane: "Contacts" });
      expect(refused.thrown).toContain("알 수 없는 설정 항목: Contacts");
    } finally {
      await second.end();
    }
  });
});
