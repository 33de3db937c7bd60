// The mail panel in the real application: an account added in the settings' mail section over a
// Maildir made here, the rail's "mail" button opening the panel, a message read, a draft composed
// and handed to a stand-in `xdg-email` on PATH (which records its arguments) and written into the
// account's Drafts; then, with the mail consent denied, the permission state and its button, which
// opens the privacy settings.
import { chmodSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { afterAll, describe, expect, it } from "vitest";

import { invoke, openFolder, shows } from "./steps";
import { type Session, until, useDriver } from "./webdriver";

const dir = mkdtempSync(join(tmpdir(), "orvane-desktop-mailview-"));
const bin = join(dir, "bin");
mkdirSync(bin);
writeFileSync(join(bin, "xdg-email"), `#!/bin/sh\nfor a in "$@"; do printf '%s\\0' "$a"; done > "${dir}/argv"\n`);
chmodSync(join(bin, "xdg-email"), 0o755);
const folder = join(dir, "notes");
mkdirSync(folder);
writeFileSync(join(folder, "Welcome.md"), "Hello\n");
const maildir = join(dir, "Maildir");
for (const sub of ["cur", "new", "tmp"]) mkdirSync(join(maildir, sub), { recursive: true });
writeFileSync(
  join(maildir, "cur", "1700000000.M1P1.test:2,S"),
  "From: Kim Minjun <minjun@example.com>\nTo: Me <me@example.com>\nSubject: Hello\nMessage-ID: <1@test>\nDate: Tue, 14 Nov 2023 22:13:20 +0000\n\nHi there\n",
);
writeFileSync(
  join(maildir, "new", "1700000100.M2P1.test"),
  "From: Lee <lee@example.com>\nTo: me@example.com\nSubject: Lunch\nMessage-ID: <2@test>\nDate: Tue, 14 Nov 2023 22:15:00 +0000\n\nNoon?\n",
);

const js = <T>(s: Session, script: string, args: unknown[] = []) => s.execute<T>(script, args);
const clickCss = (s: Session, css: string) => js(s, `document.querySelector(arguments[0]).click(); return true;`, [css]);
const clickText = (s: Session, scope: string, text: string) =>
  js<boolean>(
    s,
    `const b = [...document.querySelectorAll(arguments[0] + ' button')].find((b) => b.textContent.trim() === arguments[1]); b?.click(); return !!b;`,
    [scope, text],
  );
async function typeInto(s: Session, css: string, text: string) {
  await shows(s, css);
  const el = await s.find(css);
  await s.click(el);
  await s.sendKeys(el, text);
}
const textOf = (s: Session, css: string) => js<string>(s, `return document.querySelector(arguments[0])?.textContent ?? ""`, [css]);

describe("the mail panel on the desktop", () => {
  const app = useDriver({ ORVANE_PRIVACY_POLICY: "/nonexistent/privacy-policy.json", PATH: `${bin}:${process.env.PATH}` });
  afterAll(() => rmSync(dir, { recursive: true, force: true }));

  it("adds an account, reads a message, opens a draft, and shows the permission state when mail is denied", async () => {
    const data = join(app.env.XDG_DATA_HOME, "dev.orvane.desktop");
    mkdirSync(data, { recursive: true });
    writeFileSync(join(data, "privacy-consent.json"), JSON.stringify({ automation: "authorized" }));
    const s = await app.driver.newSession();
    try {
      await s.waitForPage();
      await openFolder(s, folder, { shows: '.orv-page[data-path="Welcome.md"]' });

      // The settings' mail section: a new account over the Maildir.
      await clickCss(s, '.orv-activitybar button[aria-label="Settings"]');
      await shows(s, '.orv-settings__tab[data-tab="mail"]');
      await clickCss(s, '.orv-settings__tab[data-tab="mail"]');
      const section = '[data-section="mail"]';
      await until(
        () => clickText(s, section, "Add account"),
        (v) => v,
      );
      const row = `${section} [data-account]`;
      await typeInto(s, `${row} input[name="name"]`, "Home");
      await typeInto(s, `${row} input[name="fullName"]`, "Me");
      await typeInto(s, `${row} input[name="addresses"]`, "me@example.com");
      await typeInto(s, `${row} input[name="maildir"]`, maildir);
      expect(await clickText(s, section, "Save")).toBe(true);
      await until(
        () => textOf(s, section),
        (t) => t.includes("Saved"),
      );
      const stored = JSON.parse(readFileSync(join(data, "mail-accounts.json"), "utf8"));
      expect(stored).toEqual([expect.objectContaining({ name: "Home", fullName: "Me", emailAddresses: ["me@example.com"], maildir, enabled: true })]);
      await clickCss(s, ".orv-settings__close");

      // The rail opens the panel; the newest message first; one is read.
      await clickCss(s, '[data-rail="mail"]');
      await shows(s, ".orv-mail__message");
      expect(await textOf(s, '[data-testid="mail-count"]')).toBe("2");
      const subjects = await js<string[]>(s, `return [...document.querySelectorAll(".orv-mail__subject")].map((e) => e.textContent)`);
      expect(subjects).toEqual(["Lunch", "Hello"]);
      expect(await js<number>(s, `return document.querySelectorAll(".orv-mail__message--unread").length`)).toBe(1);
      await js(s, `[...document.querySelectorAll(".orv-mail__message")].find((b) => b.textContent.includes("Hello")).click(); return true;`);
      await shows(s, ".orv-mail__content");
      expect(await textOf(s, ".orv-mail__content")).toBe("Hi there\n");
      expect(await textOf(s, '[data-testid="mail-to"]')).toBe("To: Me <me@example.com>");

      // A draft composed and handed to the mail program.
      expect(await clickText(s, ".orv-mail__header", "New draft")).toBe(true);
      await typeInto(s, '.orv-mail__compose [name="to"]', "you@example.com; other@example.com");
      await typeInto(s, '.orv-mail__compose [name="subject"]', "Plans");
      await typeInto(s, '.orv-mail__compose [name="body"]', "See you at noon");
      expect(await clickText(s, ".orv-mail__compose", "Open draft in your mail program")).toBe(true);
      await shows(s, ".orv-mail__state");
      expect(await textOf(s, ".orv-mail__detail")).toContain("Draft opened in your mail program");
      expect(readFileSync(join(dir, "argv"), "utf8").split("\0").slice(0, -1)).toEqual([
        "--utf8",
        "--subject",
        "Plans",
        "--body",
        "See you at noon",
        "you@example.com",
        "other@example.com",
      ]);
      const drafts = readdirSync(join(maildir, ".Drafts", "cur"));
      expect(drafts).toHaveLength(1);
      const draft = readFileSync(join(maildir, ".Drafts", "cur", drafts[0]), "utf8");
      expect(draft).toMatch(/^Subject: Plans$/m);
      expect(draft).toMatch(/^From: Me <me@example\.com>$/m);
      expect(draft).toMatch(/^To: you@example\.com, other@example\.com$/m);
      const [, encoded] = draft.split(/\r?\n\r?\n/);
      expect(Buffer.from(encoded.trim(), "base64").toString("utf8")).toBe("See you at noon");

      // Mail denied: the permission state, whose button opens the privacy tab at the mail entry.
      expect(await invoke(s, "privacy_consent_set", { service: "automation", status: "denied" })).toBe("denied");
      await clickCss(s, '.orv-mail__list button[aria-label="Refresh Inbox"]');
      await until(
        () => textOf(s, ".orv-mail"),
        (t) => t.includes("Allow ORVANE to use your mail"),
      );
      expect(await textOf(s, ".orv-mail")).toContain("Mail access is denied");
      expect(await clickText(s, ".orv-mail", "Open Privacy Settings")).toBe(true);
      const privacyShown = await until(
        () =>
          js<string | null>(
            s,
            `return document.querySelector('[data-section="privacy"]:not([aria-hidden="true"]) li[data-entry="automation"]')?.dataset.status ?? null`,
          ),
        (v) => v != null,
      );
      expect(privacyShown).toBe("denied");
    } finally {
      await s.end();
    }
  });
});
