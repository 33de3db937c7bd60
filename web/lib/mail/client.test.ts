import { afterEach, describe, expect, it } from "vitest";

import { installFakeShell } from "@/lib/client/testing";
import { setLang } from "@/lib/i18n";

import { mailClient } from "./client";

let fake: ReturnType<typeof installFakeShell> | null = null;
afterEach(() => {
  fake?.uninstall();
  fake = null;
  setLang("en");
});

describe("mail client", () => {
  it.each([0, -1, 2 ** 53, 1.5, "x"])("refuses the message id %s without calling the back end", async (id) => {
    fake = installFakeShell(async () => ({}));
    setLang("ko");
    await expect(mailClient.message("home", id)).rejects.toThrow("메일 메시지 식별자가 올바르지 않습니다.");
    expect(fake.calls).toEqual([]);
  });

  it("sends a safe message id as a number and reads the answer", async () => {
    fake = installFakeShell(async () => ({ id: "42", accountId: "home", content: "Hi", to: [] }));
    const message = await mailClient.message("home", "42");
    expect(fake.calls).toEqual([{ cmd: "mail_message", args: { accountId: "home", messageId: 42 } }]);
    expect(message).toMatchObject({ id: "42", content: "Hi" });
    fake.uninstall();
    fake = installFakeShell(async () => "nonsense");
    await expect(mailClient.message("home", 2 ** 53 - 1)).rejects.toThrow("The mail message's answer could not be read.");
  });

  it("asks for 100 messages, reads the draft's answer and opens the mail privacy entry", async () => {
    fake = installFakeShell(async (cmd) => (cmd === "mail_create_draft" ? { draftId: 7, opened: true } : cmd === "mail_messages" ? null : undefined));
    expect(await mailClient.inbox("home")).toEqual([]);
    expect(await mailClient.createDraft({ accountId: "home", sender: "a@x", to: ["b@x"], cc: [], bcc: [], subject: "", body: "" })).toEqual({
      draftId: "",
      opened: true,
    });
    await mailClient.openAutomationSettings();
    expect(fake.calls.map((c) => [c.cmd, c.args])).toEqual([
      ["mail_messages", { accountId: "home", limit: 100 }],
      ["mail_create_draft", { input: { accountId: "home", sender: "a@x", to: ["b@x"], cc: [], bcc: [], subject: "", body: "" } }],
      ["open_privacy_settings", { pane: "automation" }],
    ]);
    fake.uninstall();
    fake = installFakeShell(async () => []);
    await expect(mailClient.createDraft({ accountId: "h", sender: "a@x", to: ["b@x"], cc: [], bcc: [], subject: "", body: "" })).rejects.toThrow(
      "The mail draft's answer is empty.",
    );
  });

  it("rejects every method in the browser", async () => {
    setLang("ja");
    for (const call of [
      () => mailClient.accounts(),
      () => mailClient.inbox("h"),
      () => mailClient.message("h", 1),
      () => mailClient.createDraft({ accountId: "h", sender: "", to: [], cc: [], bcc: [], subject: "", body: "" }),
      () => mailClient.openAutomationSettings(),
    ])
      await expect(call()).rejects.toThrow("メール連携はデスクトップアプリ専用です。");
  });
});
