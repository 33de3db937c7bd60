import { beforeEach, describe, expect, it } from "vitest";

import type { Contact } from "./client";
import {
  birthdayText,
  CONTACTS_CACHE_KEY,
  initials,
  phoneHref,
  readContactsCache,
  searchContacts,
  secondLine,
  websiteHref,
  writeContactsCache,
} from "./rules";

const contact = (id: string, extra: Partial<Contact> = {}): Contact => ({ id, displayName: id, phones: [], emails: [], ...extra });

describe("initials", () => {
  it.each([
    ["", "?"],
    ["   ", "?"],
    ["ada lovelace", "AL"],
    ["Jean Paul Sartre", "JS"],
    ["madonna", "MA"],
    ["x", "X"],
    ["홍길동", "홍"],
    ["홍 길동", "홍"],
    ["山田 太郎", "山"],
    ["やまだ", "や"],
    ["カタカナ", "カ"],
    ["豈", "豈"],
    ["Kim 민수", "K민"],
  ])("%j → %s", (name, want) => expect(initials(name)).toBe(want));
});

describe("search", () => {
  const list = [
    contact("Kim", { phones: [{ label: "mobile", value: "+82 10-1234-5678" }] }),
    contact("Lee", { organization: "ACME 1234", phones: [{ label: "", value: "010 9999 0000" }] }),
    contact("Park", { emails: [{ label: "", value: "Park@Example.org" }], jobTitle: "Engineer", department: "R&D", nickname: "pj" }),
  ];
  it.each([
    ["", ["Kim", "Lee", "Park"]],
    ["1234 56", ["Kim"]],
    ["234-5", ["Kim"]],
    ["1234", ["Lee", "Kim"].sort()],
    ["example.org", ["Park"]],
    ["  ENGINEER ", ["Park"]],
    ["r&d", ["Park"]],
    ["PJ", ["Park"]],
    ["acme", ["Lee"]],
    ["nobody", []],
    ["--", []],
  ])("%j", (q, want) =>
    expect(
      searchContacts(list, q)
        .map((c) => c.id)
        .sort(),
    ).toEqual(want),
  );

  it("shows the organisation, else the first phone, else the first e-mail", () => {
    expect(list.map(secondLine)).toEqual(["+82 10-1234-5678", "ACME 1234", "Park@Example.org"]);
  });
});

describe("links and birthdays", () => {
  it.each([
    ["example.org/a", "https://example.org/a"],
    ["http://x.test", "http://x.test"],
    ["HTTPS://X.test", "HTTPS://X.test"],
    ["ftp://x.test", "https://ftp://x.test"],
  ])("website %s → %s", (v, want) => expect(websiteHref(v)).toBe(want));

  it("keeps only digits and plus in a phone link, and drops a yearless birthday's dashes", () => {
    expect(phoneHref("+82 (10) 1234-5678")).toBe("tel:+821012345678");
    expect(birthdayText("--03-10")).toBe("03-10");
    expect(birthdayText("1990-03-10")).toBe("1990-03-10");
  });
});

describe("the list's cache", () => {
  beforeEach(() => localStorage.clear());

  it("keeps a list and reads it back", () => {
    writeContactsCache([contact("a")], 1000);
    expect(readContactsCache()).toEqual({ at: 1000, contacts: [contact("a")] });
  });

  it("does not keep a list over 300,000 characters and removes the stale one", () => {
    writeContactsCache([contact("a")], 1000);
    const big = Array.from({ length: 3000 }, (_, i) => contact(`c${i}`, { organization: "x".repeat(100) }));
    expect(JSON.stringify({ at: 2000, contacts: big }).length).toBeGreaterThan(300_000);
    writeContactsCache(big, 2000);
    expect(localStorage.getItem(CONTACTS_CACHE_KEY)).toBeNull();
  });

  it.each([["not json"], ['{"at":"1","contacts":[]}'], ['{"at":1}'], ["[1,2]"], ["null"]])("ignores %s", (text) => {
    localStorage.setItem(CONTACTS_CACHE_KEY, text);
    expect(readContactsCache()).toBeNull();
  });
});
