import { describe, expect, it } from "vitest";

import {
  draftInput,
  effectiveAccountId,
  emptyDraftForm,
  formatDate,
  formatSize,
  normalizeAccounts,
  normalizeMessage,
  normalizeSummaries,
  recipientLine,
  searchMessages,
  splitAddresses,
  usableAccounts,
  type MailAccount,
} from "./model";

const account = (id: string, over: Partial<MailAccount> = {}): MailAccount => ({
  id,
  name: id,
  fullName: "",
  emailAddresses: [`${id}@example.com`],
  enabled: true,
  ...over,
});

describe("mail records", () => {
  it("splits addresses at semicolons, commas and line feeds, trimmed", () => {
    expect(splitAddresses(" a@x.org; b@x.org ,\n c@x.org \n")).toEqual(["a@x.org", "b@x.org", "c@x.org"]);
    expect(splitAddresses(" ;,\n")).toEqual([]);
    expect(draftInput("home", { ...emptyDraftForm("me@x.org"), to: "a@x.org;b@x.org\nc@x.org", subject: " Hi ", body: "x\n" })).toEqual({
      accountId: "home",
      sender: "me@x.org",
      to: ["a@x.org", "b@x.org", "c@x.org"],
      cc: [],
      bcc: [],
      subject: " Hi ",
      body: "x\n",
    });
  });

  it.each([
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1 KB"],
    [1048575, "1024 KB"],
    [1048576, "1.0 MB"],
    [5 * 1048576 + 524288, "5.5 MB"],
  ])("shows %i bytes as %s", (bytes, text) => expect(formatSize(bytes)).toBe(text));

  it("shows a date in the locale, or the raw text when it does not parse", () => {
    expect(formatDate("2026-03-01T10:00:00Z", "en-US")).toBe(new Date("2026-03-01T10:00:00Z").toLocaleString("en-US"));
    expect(formatDate("yesterday")).toBe("yesterday");
    expect(formatDate("")).toBe("");
  });

  it("searches subject, sender and Message-ID, ignoring case", () => {
    const messages = normalizeSummaries([
      { id: "1", accountId: "a", subject: "Quarterly report", sender: "Kim <kim@x.org>", messageId: "<AbC-123@mail.x.org>" },
      { id: "2", accountId: "a", subject: "Lunch", sender: "Lee <lee@x.org>", messageId: "<zz@x.org>" },
    ]);
    expect(searchMessages(messages, "  abc-12 ").map((m) => m.id)).toEqual(["1"]);
    expect(searchMessages(messages, "LEE").map((m) => m.id)).toEqual(["2"]);
    expect(searchMessages(messages, "  ")).toHaveLength(2);
    expect(searchMessages(messages, "nothing")).toEqual([]);
  });

  it("offers enabled accounts with an address, and falls back to the first offered", () => {
    const all = [account("off", { enabled: false }), account("bare", { emailAddresses: [] }), account("work"), account("home")];
    const offered = usableAccounts(all);
    expect(offered.map((a) => a.id)).toEqual(["work", "home"]);
    expect.soft(effectiveAccountId("off", offered)).toBe("work");
    expect.soft(effectiveAccountId("bare", offered)).toBe("work");
    expect.soft(effectiveAccountId(null, offered)).toBe("work");
    expect.soft(effectiveAccountId("home", offered)).toBe("home");
    expect.soft(effectiveAccountId("home", [])).toBe("home");
  });

  it("reads answers defensively", () => {
    expect(normalizeAccounts([null, { id: "" }, { id: "a", emailAddresses: ["", "x@y", 3], enabled: "yes" }, "z"])).toEqual([
      { id: "a", name: "", fullName: "", emailAddresses: ["x@y"], enabled: false },
    ]);
    expect(normalizeAccounts({ accounts: [] })).toEqual([]);
    expect(normalizeSummaries([{ id: "1" }, { id: "2", accountId: "a", size: Infinity, read: 1 }])).toEqual([
      { id: "2", accountId: "a", messageId: "", subject: "", sender: "", dateReceived: "", read: false, flagged: false, size: 0 },
    ]);
  });

  it("hides a recipient without an address and shows one without a name bare", () => {
    const message = normalizeMessage({
      id: "1",
      accountId: "a",
      content: "hi",
      to: [{ name: "Kim", address: "kim@x.org" }, { name: "Nobody", address: "" }, { address: "lee@x.org" }, "junk"],
    });
    expect(message?.to).toEqual([
      { name: "Kim", address: "kim@x.org" },
      { name: "", address: "lee@x.org" },
    ]);
    expect(recipientLine(message!.to)).toBe("Kim <kim@x.org>, lee@x.org");
  });
});
