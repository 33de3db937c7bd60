// Mail in the real application: an account's Maildir read through the page's channel, and a
// draft written into its Drafts and handed to the mail program, here a stand-in `xdg-email` on
// PATH that records its arguments.
import { chmodSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { afterAll, describe, expect, it } from "vitest";

import { invoke } from "./steps";
import { useDriver } from "./webdriver";

const dir = mkdtempSync(join(tmpdir(), "orvane-desktop-mail-"));
const bin = join(dir, "bin");
mkdirSync(bin);
writeFileSync(join(bin, "xdg-email"), `#!/bin/sh\nfor a in "$@"; do printf '%s\\0' "$a"; done > "${dir}/argv"\n`);
chmodSync(join(bin, "xdg-email"), 0o755);

describe("mail on the desktop", () => {
  const app = useDriver({ ORVANE_PRIVACY_POLICY: "/nonexistent/privacy-policy.json", PATH: `${bin}:${process.env.PATH}` });
  afterAll(() => rmSync(dir, { recursive: true, force: true }));

  it("reads the inbox and hands a draft to the mail program", async () => {
    const data = join(app.env.XDG_DATA_HOME, "dev.orvane.desktop");
    mkdirSync(data, { recursive: true });
    writeFileSync(join(data, "privacy-consent.json"), JSON.stringify({ automation: "authorized" }));
    const maildir = join(dir, "Maildir");
    for (const sub of ["cur", "new", "tmp"]) mkdirSync(join(maildir, sub), { recursive: true });
    writeFileSync(
      join(maildir, "cur", "1700000000.M1P1.test:2,S"),
      "From: =?utf-8?b?6rmA66+87KSA?= <minjun@example.com>\nTo: me@example.com\nSubject: Hello\nMessage-ID: <1@test>\n\nHi there\n",
    );
    const session = await app.driver.newSession();
    try {
      await session.waitForPage();
      const account = { id: "home", name: "Home", fullName: "Me", emailAddresses: ["me@example.com"], maildir, enabled: true };
      expect(await invoke(session, "mail_settings_set", { accounts: [account] })).toEqual([account]);
      const messages = await invoke<Array<Record<string, unknown>>>(session, "mail_messages", { accountId: "home", limit: null });
      expect(messages).toHaveLength(1);
      expect(messages[0]).toMatchObject({ subject: "Hello", sender: "김민준 <minjun@example.com>", read: true });
      const message = await invoke<Record<string, unknown>>(session, "mail_message", {
        accountId: "home",
        messageId: Number(messages[0].id),
      });
      expect(message.content).toBe("Hi there\n");

      const draft = await invoke<{ draftId: string; opened: boolean }>(session, "mail_create_draft", {
        input: { accountId: "home", sender: "me@example.com", to: ["you@example.com"], subject: "Re: Hello", body: "Yes\n" },
      });
      expect(draft.opened).toBe(true);
      expect(readFileSync(join(dir, "argv"), "utf8").split("\0").slice(0, -1)).toEqual([
        "--utf8",
        "--subject",
        "Re: Hello",
        "--body",
        "Yes\n",
        "you@example.com",
      ]);
      const drafts = readdirSync(join(maildir, ".Drafts", "cur"));
      expect(drafts).toHaveLength(1);
      expect(drafts[0]).toMatch(/:2,D$/);
    } finally {
      await session.end();
    }
  });
});
