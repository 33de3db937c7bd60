// The contacts and calendar clients over a fake shell: what they send and read, and their
// refusals off the desktop.
import { afterEach, describe, expect, it } from "vitest";

import { calendarClient } from "@/lib/calendar";
import { installFakeShell } from "@/lib/client/testing";

import { contactsClient } from "./index";

let shell: ReturnType<typeof installFakeShell> | null = null;
afterEach(() => {
  shell?.uninstall();
  shell = null;
});

const KIM = {
  id: "c1",
  fullName: "Kim Minji",
  givenName: "Minji",
  familyName: "Kim",
  middleName: "",
  nickname: "MJ",
  organization: "",
  jobTitle: "Engineer",
  phones: [{ label: "mobile", value: "010-1234-5678" }],
  emails: [{ label: "work", value: "minji@example.com" }],
  addresses: [],
  urls: [],
  birthday: "--03-04",
};

describe("the contacts client", () => {
  it("lists contacts under their display names", async () => {
    shell = installFakeShell(async () => [KIM, { fullName: "no id" }]);
    expect(await contactsClient.list()).toEqual([
      { id: "c1", displayName: "Kim Minji", jobTitle: "Engineer", nickname: "MJ", phones: KIM.phones, emails: KIM.emails },
    ]);
  });

  it("sends the whole editable form on update and reads the contact as saved", async () => {
    shell = installFakeShell(async () => ({ ...KIM, jobTitle: "Lead" }));
    const got = await contactsClient.get("c1");
    const saved = await contactsClient.update("c1", { ...got, jobTitle: "Lead" });
    expect(saved.jobTitle).toBe("Lead");
    expect(saved.nickname).toBe("MJ");
    const sent = shell.calls[1];
    expect(sent.cmd).toBe("contacts_update");
    expect(JSON.parse((sent.args as { payload: string }).payload)).toEqual({
      givenName: "Minji",
      familyName: "Kim",
      middleName: "",
      organization: "",
      jobTitle: "Lead",
      birthday: "--03-04",
      phones: KIM.phones,
      emails: KIM.emails,
      addresses: [],
      urls: [],
    });
  });
});

describe("the calendar client", () => {
  it.each([
    [0.4, 1],
    [14, 14],
    [500, 366],
  ])("asks upcoming(%s) for %s days", async (days, sent) => {
    shell = installFakeShell(async () => []);
    await calendarClient.upcoming(days);
    expect(shell.calls).toEqual([{ cmd: "calendar_upcoming", args: { days: sent } }]);
  });

  it("creates with the input record and resolves the id", async () => {
    shell = installFakeShell(async () => ({ id: "e1" }));
    expect(await calendarClient.create({ title: "T", startIso: "a", endIso: "b", location: "Room" })).toBe("e1");
    expect(shell.calls[0]).toEqual({
      cmd: "calendar_create",
      args: { input: { title: "T", startIso: "a", endIso: "b", allDay: false, location: "Room" } },
    });
  });
});

it.each([
  ["calendar", () => calendarClient.upcoming(3), "Calendar integration is only available in the Linux desktop app."],
  ["contacts", () => contactsClient.list(), "Address book (contacts) integration is only available in the Linux desktop app."],
])("the %s client refuses off the desktop", async (_name, act, message) => {
  await expect(act()).rejects.toThrow(message);
});
