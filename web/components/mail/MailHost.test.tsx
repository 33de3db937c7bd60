import { QueryClientProvider } from "@tanstack/react-query";
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { createQueryClient } from "@/lib/client";
import { installFakeShell } from "@/lib/client/testing";
import { closeGraphView, graphViewOpen, openGraphView } from "@/lib/graph";
import { chooseMailAccount, mailPanelState, openMailPanel, resetMailPanel, selectMailMessage } from "@/lib/mail";
import { rightPanel, setRightPanel } from "@/lib/workspace";
import { reactRoot } from "@/components/testing";

import { contributeMail } from "./contribute";
import { MailHost } from "./MailHost";

const view = reactRoot();
let fake: ReturnType<typeof installFakeShell> | null = null;
afterEach(() => {
  fake?.uninstall();
  fake = null;
  resetMailPanel();
});
beforeEach(() => resetMailPanel());

const ACCOUNTS = [
  { id: "off", name: "Old", fullName: "", emailAddresses: ["old@x.org"], enabled: false },
  { id: "home", name: "Home", fullName: "Me", emailAddresses: ["me@x.org", "me2@x.org"], enabled: true },
];
const inbox = (n: number) =>
  Array.from({ length: n }, (_, i) => ({
    id: String(i + 1),
    accountId: "home",
    messageId: `<m${i + 1}@x.org>`,
    subject: i === 7 ? "Budget" : `Note ${i + 1}`,
    sender: "Kim <kim@x.org>",
    dateReceived: new Date(Date.UTC(2026, 0, 1) - i * 60_000).toISOString().replace(/\.\d+Z$/, "Z"),
    read: i % 2 === 0,
    flagged: i === 0,
    size: 100,
  }));

async function flush() {
  for (let i = 0; i < 5; i++) await act(async () => await new Promise((r) => setTimeout(r, 0)));
}

function type(el: Element, value: string) {
  const proto =
    el instanceof HTMLTextAreaElement
      ? HTMLTextAreaElement.prototype
      : el instanceof HTMLSelectElement
        ? HTMLSelectElement.prototype
        : HTMLInputElement.prototype;
  Object.getOwnPropertyDescriptor(proto, "value")!.set!.call(el, value);
  el.dispatchEvent(new Event(el instanceof HTMLSelectElement ? "change" : "input", { bubbles: true }));
}

async function show(answer: (cmd: string, args?: object) => Promise<unknown>) {
  fake = installFakeShell(answer);
  openMailPanel();
  await view.render(
    <QueryClientProvider client={createQueryClient()}>
      <MailHost root="/w" isDesktop />
    </QueryClientProvider>,
  );
  await flush();
}

const $ = (sel: string) => view.host.querySelector(sel);
const $$ = (sel: string) => Array.from(view.host.querySelectorAll(sel));
const click = async (el: Element | null) => {
  await act(async () => (el as HTMLElement).click());
  await flush();
};
const button = (text: string) => $$("button").find((b) => b.textContent?.includes(text)) ?? null;

describe("the mail panel", () => {
  it("shows the newest 100 of a larger inbox, keeps the count while a search hides rows, and reads a message", async () => {
    await show(async (cmd, args) => {
      const a = args as { limit?: number; messageId?: number };
      if (cmd === "mail_accounts") return ACCOUNTS;
      if (cmd === "mail_messages") return inbox(120).slice(0, a.limit ?? 100);
      if (cmd === "mail_message")
        return {
          ...inbox(120)[a.messageId! - 1],
          content: "Hello there",
          to: [
            { name: "", address: "me@x.org" },
            { name: "x", address: "" },
          ],
        };
      return null;
    });
    // the disabled account is not offered; the first offered one is chosen
    expect($$("select option").map((o) => o.textContent)).toEqual(["Home"]);
    expect(mailPanelState().accountId).toBe("home");
    expect($$(".orv-mail__message")).toHaveLength(100);
    expect($('[data-testid="mail-count"]')?.textContent).toBe("100");
    expect($$(".orv-mail__message--unread")).toHaveLength(50);
    expect($(".orv-mail__flag")).not.toBeNull();

    await act(async () => type($(".orv-mail__search")!, "budget"));
    expect($$(".orv-mail__message").map((b) => b.getAttribute("data-message-id"))).toEqual(["8"]);
    expect($('[data-testid="mail-count"]')?.textContent).toBe("100");
    await act(async () => type($(".orv-mail__search")!, "<m12@"));
    expect($$(".orv-mail__message").map((b) => b.getAttribute("data-message-id"))).toEqual(["12"]);

    await click($('[data-message-id="12"]'));
    expect($(".orv-mail__message--active")?.getAttribute("data-message-id")).toBe("12");
    expect($(".orv-mail__content")?.textContent).toBe("Hello there");
    expect($('[data-testid="mail-to"]')?.textContent).toBe("To: me@x.org");
    expect(fake!.calls.filter((c) => c.cmd === "mail_message").map((c) => c.args)).toEqual([{ accountId: "home", messageId: 12 }]);
  });

  it("keeps the form's content when the draft fails, and shows the opened state when it succeeds", async () => {
    let fail = true;
    await show(async (cmd) => {
      if (cmd === "mail_accounts") return ACCOUNTS;
      if (cmd === "mail_messages") return [];
      if (cmd === "mail_create_draft") {
        if (fail) throw new Error("받는 사람 이메일 주소가 하나 이상 필요합니다.");
        return { draftId: "9", opened: true };
      }
      return null;
    });
    await click(button("New draft"));
    const form = $(".orv-mail__compose") as HTMLFormElement;
    expect((form.querySelector('[name="sender"]') as HTMLSelectElement).value).toBe("me@x.org");
    await act(async () => {
      type(form.querySelector('[name="sender"]')!, "me2@x.org");
      type(form.querySelector('[name="to"]')!, "a@x.org; b@x.org,\nc@x.org");
      type(form.querySelector('[name="subject"]')!, "Plans");
      type(form.querySelector('[name="body"]')!, "Line 1\nLine 2");
    });
    await act(async () => form.requestSubmit());
    await flush();
    expect($(".orv-mail__compose .orv-mail__error")?.textContent).toBe("받는 사람 이메일 주소가 하나 이상 필요합니다.");
    const values = () => ["sender", "to", "subject", "body"].map((n) => ($(`.orv-mail__compose [name="${n}"]`) as HTMLInputElement).value);
    expect(values()).toEqual(["me2@x.org", "a@x.org; b@x.org,\nc@x.org", "Plans", "Line 1\nLine 2"]);

    fail = false;
    await act(async () => ($(".orv-mail__compose") as HTMLFormElement).requestSubmit());
    await flush();
    expect($(".orv-mail__compose")).toBeNull();
    expect(view.host.textContent).toContain("Draft opened in your mail program");
    expect(fake!.calls.filter((c) => c.cmd === "mail_create_draft").at(-1)?.args).toEqual({
      input: {
        accountId: "home",
        sender: "me2@x.org",
        to: ["a@x.org", "b@x.org", "c@x.org"],
        cc: [],
        bcc: [],
        subject: "Plans",
        body: "Line 1\nLine 2",
      },
    });
    await click(button("Done"));
    expect(view.host.textContent).toContain("Select a message to read it");
  });

  it("shows the permission state on an accounts failure, whose button opens the privacy settings", async () => {
    await show(async (cmd) => {
      if (cmd === "mail_accounts") throw new Error("Mail access is denied — allow it in ORVANE Settings > Privacy > Mail.");
      return null;
    });
    expect(view.host.textContent).toContain("Allow ORVANE to use your mail");
    expect(view.host.textContent).toContain("Mail access is denied");
    await click(button("Open Privacy Settings"));
    expect(fake!.calls.at(-1)).toEqual({ cmd: "open_privacy_settings", args: { pane: "automation" } });
  });

  it("shows the state without accounts when none is enabled with an address", async () => {
    await show(async (cmd) => (cmd === "mail_accounts" ? [ACCOUNTS[0], { ...ACCOUNTS[1], emailAddresses: [] }] : null));
    expect(view.host.textContent).toContain("No Mail accounts");
    expect(button("New draft")?.hasAttribute("disabled")).toBe(true);
    expect(fake!.calls.map((c) => c.cmd)).toEqual(["mail_accounts"]);
  });
});

describe("the mail panel in the window", () => {
  it("closes the right-hand panels and the graph view on opening, and the selected message on closing", () => {
    const off = contributeMail();
    try {
      setRightPanel("git");
      openGraphView();
      openMailPanel();
      expect([rightPanel(), graphViewOpen()]).toEqual([null, false]);
      setRightPanel("document");
      chooseMailAccount("home");
      selectMailMessage("5");
      chooseMailAccount("work");
      expect(mailPanelState().messageId).toBeNull();
      selectMailMessage("6");
      resetMailPanel();
      openMailPanel();
      expect(rightPanel()).toBe("document");
    } finally {
      off();
      closeGraphView();
      setRightPanel(null);
    }
  });
});
