// The contacts panel over a fake desktop: the list and detail, a delete that fails (the
// confirmation stays; its error shows once cancelled) and a save that fails (the form stays).
import { QueryClientProvider } from "@tanstack/react-query";
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { createQueryClient } from "@/lib/client";
import { installFakeShell } from "@/lib/client/testing";
import { closeContacts, openContacts } from "@/lib/contacts";

import { ContactsHost } from "./ContactsHost";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const KIM = {
  id: "c1",
  fullName: "Kim Minji",
  givenName: "Minji",
  familyName: "Kim",
  organization: "ACME",
  phones: [{ label: "mobile", value: "+82 10-1234-5678" }],
  emails: [{ label: "work", value: "minji@example.com" }],
  urls: [{ label: "homepage", value: "example.org" }],
  birthday: "--03-10",
};
const LEE = { id: "c2", fullName: "Lee Jun", phones: [{ label: "", value: "010 9999 0000" }], emails: [] };

let root: Root | null = null;
let shell: ReturnType<typeof installFakeShell>;

beforeEach(() => {
  localStorage.clear();
  shell = installFakeShell(async (cmd) => {
    if (cmd === "contacts_request_access" || cmd === "contacts_authorization_status") return "authorized";
    if (cmd === "contacts_list") return [KIM, LEE];
    if (cmd === "contacts_get") return KIM;
    if (cmd === "contacts_delete") throw new Error("주소록에 쓸 수 없습니다");
    if (cmd === "contacts_update") throw new Error("저장하지 못했습니다");
    return null;
  });
});

afterEach(() => {
  act(() => root?.unmount());
  root = null;
  closeContacts();
  document.body.innerHTML = "";
  delete (window as { __ORVANE__?: unknown }).__ORVANE__;
});

const settle = () => act(async () => new Promise((r) => setTimeout(r, 20)));
const $ = <T extends Element = HTMLElement>(s: string) => document.querySelector<T & HTMLElement>(s);
const button = (text: string) => [...document.querySelectorAll("button")].find((b) => b.textContent === text)!;
const click = (el: HTMLElement) => act(async () => el.click());

async function mount(selected: string | null = "c1") {
  const host = document.createElement("div");
  document.body.append(host);
  root = createRoot(host);
  await act(async () =>
    root!.render(
      <QueryClientProvider client={createQueryClient()}>
        <ContactsHost root="/notes" isDesktop />
      </QueryClientProvider>,
    ),
  );
  await act(async () => openContacts(selected));
  await settle();
}

describe("the contacts panel", () => {
  it("lists the book with its count, asks for access on opening and shows the selected contact's detail", async () => {
    await mount();
    expect(shell.calls.map((c) => c.cmd)).toContain("contacts_request_access");
    expect($(".orv-contacts__count")?.textContent).toBe("2");
    expect([...document.querySelectorAll(".orv-contacts__rowname")].map((e) => e.textContent)).toEqual(["Kim Minji", "Lee Jun"]);
    expect($(".orv-contacts__name")?.textContent).toBe("Kim Minji");
    expect($<HTMLAnchorElement>('a[href^="tel:"]')?.getAttribute("href")).toBe("tel:+821012345678");
    expect($<HTMLAnchorElement>('a[href="https://example.org"]')?.target).toBe("_blank");
    expect($(".orv-contacts__detail")?.textContent).toContain("03-10");
    // the standard label arrives as an English word and shows as the dictionary's text
    expect([...document.querySelectorAll(".orv-contacts__entrylabel")].map((e) => e.textContent)).toEqual(["mobile", "work", "homepage"]);
  });

  it("keeps the confirmation of a delete that fails, and shows its error once cancelled", async () => {
    await mount();
    await click(button("Delete"));
    expect($(".orv-contacts__confirm")?.textContent).toContain("Delete “Kim Minji”?");
    await click($(".orv-contacts__danger")!);
    await settle();
    expect($(".orv-contacts__confirm")).not.toBeNull();
    expect($(".orv-contacts__error")).toBeNull();
    await click(button("Cancel"));
    expect($(".orv-contacts__confirm")).toBeNull();
    expect($(".orv-contacts__error")?.textContent).toBe("주소록에 쓸 수 없습니다");
  });

  it("keeps the form of a save that fails, with its error, and sends the standard label as its word", async () => {
    await mount();
    await click(button("Edit"));
    const given = $<HTMLInputElement>('input[name="givenName"]')!;
    expect(given.value).toBe("Minji");
    await click(button("Save"));
    await settle();
    expect($(".orv-contacts__form")).not.toBeNull();
    expect($(".orv-contacts__form .orv-contacts__error")?.textContent).toBe("저장하지 못했습니다");
    const update = shell.calls.find((c) => c.cmd === "contacts_update")!.args as { id: string; payload: string };
    expect(update.id).toBe("c1");
    expect(JSON.parse(update.payload).phones).toEqual([{ label: "mobile", value: "+82 10-1234-5678" }]);
  });

  it("finds a contact by part of its number written with spaces", async () => {
    await mount(null);
    const search = $<HTMLInputElement>(".orv-contacts__search")!;
    await act(async () => {
      const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
      set.call(search, "1234 56");
      search.dispatchEvent(new Event("input", { bubbles: true }));
    });
    expect([...document.querySelectorAll(".orv-contacts__rowname")].map((e) => e.textContent)).toEqual(["Kim Minji"]);
    expect($(".orv-contacts__hint")?.textContent).toBe("Select a contact to see details");
  });

  it("seeds the next start from the list it kept", async () => {
    await mount(null);
    const kept = JSON.parse(localStorage.getItem("orvane:contacts:list:v1")!);
    expect(kept.contacts.map((c: { id: string }) => c.id)).toEqual(["c1", "c2"]);
    expect(typeof kept.at).toBe("number");
  });
});
