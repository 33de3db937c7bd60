import { afterEach, describe, expect, it } from "vitest";

import { SERVICE_ADDRESSES_KEY } from "@/lib/client";

import {
  discordGatewayActive,
  discordNotifyActive,
  effectiveWorkspaceSettings,
  normalizeWebhookUrl,
  normalizeWorkspaceSettings,
  workTrendHourOf,
} from "./workspaceSettings";

afterEach(() => localStorage.clear());

const ids = (n: number, from = 1) => Array.from({ length: n }, (_, i) => String(from + i));

describe("the workspace settings' normaliser", () => {
  it.each([
    [
      "folders that name no single folder give the defaults",
      { attachmentFolders: ["a/b", "..", " "] },
      {},
      { attachmentFolders: ["_files", ".files"], defaultAttachmentFolder: "_files" },
    ],
    [
      "folders trimmed of slashes, duplicates dropped",
      { attachmentFolders: [" /img/ ", "img", "\\docs\\"] },
      { attachmentFolders: ["img", "docs"] },
      { attachmentFolders: ["img", "docs"] },
    ],
    [
      "a default folder not in the list falls back to the first",
      { attachmentFolders: ["img"], defaultAttachmentFolder: "other" },
      { attachmentFolders: ["img"] },
      { defaultAttachmentFolder: "img" },
    ],
    ["the work-trend hour is truncated", { workTrendHour: 23.9 }, { workTrendHour: 23 }, { workTrendHour: 23 }],
    ["the work-trend hour is clamped", { workTrendHour: -4 }, { workTrendHour: 0 }, { workTrendHour: 0 }],
    ["hour 9 is not stored", { workTrendHour: 9 }, {}, { workTrendHour: 9 }],
    ["60 allowed users keep the first 50", { discordChannelAllowedUserIds: ids(60) }, { discordChannelAllowedUserIds: ids(50) }, {}],
    [
      "allowed users: invalid and repeated ids dropped",
      { discordChannelAllowedUserIds: ["1", "x", "1", "2".repeat(33), 7] },
      { discordChannelAllowedUserIds: ["1", "7"] },
      {},
    ],
    ["a persona is cut to 4,000 characters", { masterAgentPersona: "p".repeat(5000) }, { masterAgentPersona: "p".repeat(4000) }, {}],
    ["a default-on switch set on is not stored", { masterAgentEnabled: true }, {}, { masterAgentEnabled: true }],
    ["a default-on switch set off is stored", { masterAgentEnabled: false }, { masterAgentEnabled: false }, { masterAgentEnabled: false }],
    ["a default-off switch set off is not stored", { reviewPeriodic: false }, {}, { reviewPeriodic: false }],
    ["link analysis is stored whenever it is a boolean", { linkDigestAnalyze: true }, { linkDigestAnalyze: true }, { linkDigestAnalyze: true }],
    ["a switch that is no boolean is dropped", { masterAgentEnabled: "no" }, {}, { masterAgentEnabled: true }],
    [
      "older channel keys are read as the new ones",
      { discordCommandEnabled: true, discordCommandChannelId: "42", discordCommandAllowedUserIds: ["7"] },
      { discordChannelEnabled: true, discordChannelId: "42", discordChannelAllowedUserIds: ["7"] },
      {},
    ],
    ["the new channel key wins over the older one", { discordChannelId: "1", discordCommandChannelId: "2" }, { discordChannelId: "1" }, {}],
    ["a channel id of letters is dropped", { discordChannelId: "12a" }, {}, {}],
    [
      "labels lose '#', blanks collapse, cut to 32, empty lists go",
      { todoLabels: { r1: ["#  a   b ", "a b", "x".repeat(40)], r2: [" # "] } },
      { todoLabels: { r1: ["a b", "x".repeat(32)] } },
      {},
    ],
    ["to-do groups trimmed and unique", { todoGroups: [" Home ", "Home", ""] }, { todoGroups: ["Home"] }, {}],
    [
      "excluded paths: backslashes, outer slashes; dot segments refused",
      { ontologyExcludeFolders: ["\\Archive\\2023\\", "a/../b", "a//b", "Archive/2023"] },
      { ontologyExcludeFolders: ["Archive/2023"] },
      {},
    ],
    ["a digest folder that names no single folder is dropped", { linkDigestFolder: "a/b" }, {}, { linkDigestFolder: "링크 정리" }],
    ["empty texts are omitted", { codeTaskFolder: "  ", todoListName: "", masterAgentPersona: " " }, {}, {}],
    ["not an object gives nothing stored", "settings", {}, { attachmentFolders: ["_files", ".files"] }],
  ])("%s", (_, raw, stored, effective) => {
    expect(normalizeWorkspaceSettings(raw)).toEqual(stored);
    expect(effectiveWorkspaceSettings(raw)).toMatchObject(effective);
  });

  it("fills the to-do list from the workspace's name, else ORVANE, and its groups from the list", () => {
    expect([effectiveWorkspaceSettings({}, "Notes").todoListName, effectiveWorkspaceSettings({}, " ").todoListName]).toEqual(["Notes", "ORVANE"]);
    expect(effectiveWorkspaceSettings({ todoListName: "Inbox" }).todoGroups).toEqual(["Inbox"]);
  });

  it("keeps what it stores unchanged when read again", () => {
    const once = normalizeWorkspaceSettings({
      attachmentFolders: ["/a/", "b"],
      workTrendHour: 3.7,
      masterAgentEnabled: false,
      discordCommandChannelId: "9",
    });
    expect(normalizeWorkspaceSettings(once)).toEqual(once);
  });
});

describe("the Discord webhook address", () => {
  it.each([
    ["https://discord.com/api/webhooks/1/abc", "https://discord.com/api/webhooks/1/abc"],
    ["  https://DISCORDAPP.com/api/webhooks/1/abc  ", "https://discordapp.com/api/webhooks/1/abc"],
    ["https://canary.discord.com/api/webhooks/1/abc", "https://canary.discord.com/api/webhooks/1/abc"],
    ["http://discord.com/api/webhooks/1/abc", null],
    ["https://discord.example/api/webhooks/1/abc", null],
    ["https://discord.com/api/channels/1", null],
    ["not a url", null],
  ])("%s → %s", (text, expected) => {
    expect(normalizeWebhookUrl(text)).toBe(expected);
  });

  it("accepts the hosts of the device's record instead of the defaults", () => {
    localStorage.setItem(SERVICE_ADDRESSES_KEY, JSON.stringify({ discordWebhookHosts: ["hooks.example"] }));
    expect(normalizeWebhookUrl("https://hooks.example/api/webhooks/1/a")).toBe("https://hooks.example/api/webhooks/1/a");
    expect(normalizeWebhookUrl("https://discord.com/api/webhooks/1/a")).toBeNull();
  });
});

describe("derived views", () => {
  const hook = "https://discord.com/api/webhooks/1/abc";
  it.each([
    [{ discordNotifyInbox: true, discordWebhookUrl: hook }, true],
    [{ discordNotifyInbox: true }, false],
    [{ discordNotifyInbox: false, discordWebhookUrl: hook }, false],
  ])("notification %j → %s", (s, on) => expect(discordNotifyActive(s)).toBe(on));

  it.each([
    [{ discordChannelEnabled: true, discordChannelId: "5", discordChannelAllowedUserIds: ["7"] }, true],
    [{ discordChannelEnabled: true, discordChannelId: "5", discordChannelAllowedUserIds: ["x"] }, false],
    [{ discordChannelEnabled: true, discordChannelId: "x5", discordChannelAllowedUserIds: ["7"] }, false],
    [{ discordChannelEnabled: false, discordChannelId: "5", discordChannelAllowedUserIds: ["7"] }, false],
  ])("gateway %j → %s", (s, on) => expect(discordGatewayActive(s)).toBe(on));

  it("reads the work-trend hour with 9 as its default", () => {
    expect([workTrendHourOf({}), workTrendHourOf({ workTrendHour: 14 })]).toEqual([9, 14]);
  });
});
