import { QueryClientProvider } from "@tanstack/react-query";
import { act } from "react";
import { afterEach, describe, expect, it } from "vitest";

import { createQueryClient } from "@/lib/client";
import { installFakeShell } from "@/lib/client/testing";
import { reactRoot } from "@/components/testing";

import { MailAccountsSection } from "./MailAccountsSection";

const view = reactRoot();
let fake: ReturnType<typeof installFakeShell> | null = null;
afterEach(() => {
  fake?.uninstall();
  fake = null;
});

const flush = async () => {
  for (let i = 0; i < 4; i++) await act(async () => await new Promise((r) => setTimeout(r, 0)));
};
function type(el: Element, value: string) {
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(el, value);
  el.dispatchEvent(new Event("input", { bubbles: true }));
}

describe("the mail accounts' settings", () => {
  it("adds an offered identity with one click, edits it and saves the list", async () => {
    const saved: unknown[] = [];
    fake = installFakeShell(async (cmd, args) => {
      if (cmd === "mail_settings_get")
        return {
          accounts: [{ id: "work", name: "Work", fullName: "Me", emailAddresses: ["me@work.org"], maildir: "/m/work", enabled: false }],
          offered: [{ id: "eds-1", name: "Home", fullName: "Me", address: "me@home.org" }],
        };
      if (cmd === "plugin:dialog|open") return "/m/home";
      if (cmd === "mail_settings_set") {
        saved.push((args as { accounts: unknown }).accounts);
        return (args as { accounts: unknown }).accounts;
      }
      return null;
    });
    await view.render(
      <QueryClientProvider client={createQueryClient()}>
        <MailAccountsSection root="/w" isDesktop goTo={() => {}} />
      </QueryClientProvider>,
    );
    await flush();
    const rows = () => Array.from(view.host.querySelectorAll("[data-account]"));
    expect(rows().map((r) => r.getAttribute("data-account"))).toEqual(["work"]);
    await act(async () => (view.host.querySelector('[data-offer="eds-1"]') as HTMLButtonElement).click());
    expect(view.host.querySelector("[data-offer]")).toBeNull();
    const added = rows()[1];
    expect((added.querySelector('[name="addresses"]') as HTMLInputElement).value).toBe("me@home.org");
    await act(async () => type(added.querySelector('[name="addresses"]')!, "me@home.org, alias@home.org"));
    await act(async () =>
      Array.from(added.querySelectorAll("button"))
        .find((b) => b.textContent === "Choose…")!
        .click(),
    );
    await flush();
    expect((added.querySelector('[name="maildir"]') as HTMLInputElement).value).toBe("/m/home");
    await act(async () =>
      Array.from(view.host.querySelectorAll("button"))
        .find((b) => b.textContent === "Save")!
        .click(),
    );
    await flush();
    expect(saved).toEqual([
      [
        { id: "work", name: "Work", fullName: "Me", emailAddresses: ["me@work.org"], maildir: "/m/work", enabled: false },
        { id: "eds-1", name: "Home", fullName: "Me", emailAddresses: ["me@home.org", "alias@home.org"], maildir: "/m/home", enabled: true },
      ],
    ]);
    expect(view.host.textContent).toContain("Saved");
  });
});
