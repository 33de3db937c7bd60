// Credentials in the real application: a provider key typed into the AI tab is kept by the system
// keyring (found there with `secret-tool lookup`), never written to `.orvane/settings.json`, and is
// back in the field after the application is started again. With no session bus at all the
// application still starts, the dialog opens, and the field tells why the key is kept for this
// session only.
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { afterAll, describe, expect, it } from "vitest";

import { openFolder } from "./steps";
import { Driver, type Session, tempHome, until } from "./webdriver";

const KEY = "sk-or-v1-desktop-keyring-test";
const BOT_TOKEN = "MTIzNDU2Nzg5MDEyMzQ1Njc4.desktop-bot-token-test";

function workspaceFolder(prefix: string): string {
  const folder = mkdtempSync(join(tmpdir(), prefix));
  writeFileSync(join(folder, "Welcome.md"), "Hello\n");
  return folder;
}

const js = <T>(session: Session, script: string, args: unknown[] = []) => session.execute<T>(script, args);

/** Opens `folder` as the workspace (once per home: local storage keeps it for later starts). */
const openWelcome = (session: Session, folder: string) => openFolder(session, folder, { shows: '.orv-page[data-path="Welcome.md"]' });

/** Opens the settings dialog from the activity bar and answers whether it showed. */
async function openSettings(session: Session): Promise<boolean> {
  await js(session, `document.querySelector('.orv-activitybar button[aria-label="Settings"]').click(); return true;`);
  return until(
    () => js<boolean>(session, `return !!document.querySelector('[role="dialog"][aria-labelledby="orv-settings-title"]')`),
    (v) => v,
  );
}

/** Picks OpenRouter for the selected profile and types `key` into its key field with real key input. */
async function typeKey(session: Session, key: string): Promise<void> {
  await js(
    session,
    `[...document.querySelectorAll('[role="dialog"] button')].find((b) => b.textContent.trim() === "OpenRouter").click(); return true;`,
  );
  await until(
    () => js<boolean>(session, `const i = document.querySelector('[role="dialog"] input[aria-label="API Key"]'); return !!i && !i.disabled;`),
    (v) => v,
  );
  const field = await session.find('[role="dialog"] input[aria-label="API Key"]');
  await session.click(field);
  await session.sendKeys(field, `${key}\uE007`);
}

const keyShown = (session: Session) =>
  js<string>(session, `return document.querySelector('[role="dialog"] input[aria-label="API Key"]')?.value ?? ""`);

describe("a provider key on the desktop", () => {
  const folder = workspaceFolder("orvane-desktop-keyring-");
  const home = tempHome();
  const settingsPath = join(folder, ".orvane/settings.json");
  afterAll(() => {
    home.dispose();
    rmSync(folder, { recursive: true, force: true });
  });

  it("is kept by the keyring, not settings.json, and survives a restart", async () => {
    const driver = await Driver.start(home.env);
    try {
      const first = await driver.newSession();
      try {
        await first.waitForPage();
        await openWelcome(first, folder);
        expect(await openSettings(first)).toBe(true);
        await typeKey(first, KEY);
        const profile = await until(
          () => (existsSync(settingsPath) ? (JSON.parse(readFileSync(settingsPath, "utf8")).ai?.profiles?.[0] ?? null) : null),
          (p) => p?.provider === "openrouter",
        );
        expect(profile?.provider).toBe("openrouter");
        const root = folder.replace(/\/+$/, "");
        const lookup = () => {
          try {
            return execFileSync("secret-tool", ["lookup", "service", "orvane-ai", "account", "provider-key", "root", root, "profile", profile.id], {
              encoding: "utf8",
            });
          } catch {
            return "";
          }
        };
        expect(await until(lookup, (v) => v === KEY)).toBe(KEY);
        expect(readFileSync(settingsPath, "utf8")).not.toContain(KEY);
        const storage = await js<string>(first, `return Object.values(localStorage).join("\\n")`);
        expect(storage).not.toContain(KEY);

        // Enter in the bot token field saves it, as the save button does.
        await js(first, `document.querySelector('[role="dialog"] .orv-settings__tab[data-tab="notify"]').click(); return true;`);
        const tokenField = await first.find('[role="dialog"] input[aria-label="Bot Token (device keychain)"]');
        await first.click(tokenField);
        await first.sendKeys(tokenField, `${BOT_TOKEN}\uE007`);
        expect(
          await until(
            () => js<string>(first, `return document.querySelector('[role="dialog"] [data-token-state]')?.dataset.tokenState ?? ""`),
            (v) => v === "stored",
          ),
        ).toBe("stored");
        const bot = () => {
          try {
            return execFileSync("secret-tool", ["lookup", "service", "orvane-discord", "account", "bot-token"], { encoding: "utf8" });
          } catch {
            return "";
          }
        };
        expect(await until(bot, (v) => v === BOT_TOKEN)).toBe(BOT_TOKEN);
      } finally {
        await first.end();
      }

      const second = await driver.newSession();
      try {
        await second.waitForPage();
        await until(
          () => js<boolean>(second, `return !!document.querySelector('.orv-page[data-path="Welcome.md"]')`),
          (v) => v,
        );
        expect(await openSettings(second)).toBe(true);
        expect(
          await until(
            () => keyShown(second),
            (v) => v === KEY,
          ),
        ).toBe(KEY);
        expect(readFileSync(settingsPath, "utf8")).not.toContain(KEY);
      } finally {
        await second.end();
      }
    } finally {
      driver.stop();
    }
  });
});

describe("the desktop with no session bus", () => {
  const folder = workspaceFolder("orvane-desktop-nobus-");
  const home = tempHome();
  afterAll(() => {
    home.dispose();
    rmSync(folder, { recursive: true, force: true });
  });

  it("starts, opens the dialog, and says at the key field that the keyring is unavailable", async () => {
    const driver = await Driver.start({ ...home.env, DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(tmpdir(), "orvane-no-bus-here")}` });
    try {
      const session = await driver.newSession();
      try {
        await session.waitForPage();
        await openWelcome(session, folder);
        expect(await openSettings(session)).toBe(true);
        await typeKey(session, KEY);
        const warning = await until(
          () => js<string>(session, `return document.querySelector('[role="dialog"] .orv-settings__warn')?.textContent ?? ""`),
          (v) => v !== "",
        );
        // One sentence, told once, in the interface's language.
        expect(warning).toBe("No keyring is available (Secret Service), so what you enter here is kept for this session only.");
        await js(
          session,
          `[...document.querySelectorAll('[role="dialog"] button')].find((b) => b.textContent.trim() === "한국어").click(); return true;`,
        );
        const korean = await until(
          () => js<string>(session, `return document.querySelector('[role="dialog"] .orv-settings__warn')?.textContent ?? ""`),
          (v) => v !== warning,
        );
        expect(korean).toBe("키링(Secret Service)을 사용할 수 없어 여기에 입력한 내용은 이번 세션에만 보관됩니다.");
        // Kept for the session: the field still holds it, and nothing wrote it to disk.
        expect(await keyShown(session)).toBe(KEY);
        const settingsPath = join(folder, ".orvane/settings.json");
        if (existsSync(settingsPath)) expect(readFileSync(settingsPath, "utf8")).not.toContain(KEY);
      } finally {
        await session.end();
      }
    } finally {
      driver.stop();
    }
  });
});
