import { afterEach, describe, expect, it } from "vitest";

import { SERVICE_ADDRESSES_KEY } from "@/lib/client";

import { attachmentSettings } from "@/lib/editor";

import { effectiveSettings, normalizeStoredSettings, registerSettingsSlice, type SettingsSlice } from "./slice";
import { discordGatewayActive, discordNotifyActive, normalizeWebhookUrl, todoSettings, workTrendHourOf } from "./slices";
import { encodeSettingsFile, readSettingsFile } from "./settingsFile";
import { defaultAiSettings } from "./aiSettings";
import { readSettingsSlice, setSettingsSlice, workspaceSettingsKey } from "./stores";

afterEach(() => localStorage.clear());
// as the editor registers it in the window
registerSettingsSlice(attachmentSettings);

const ids = (n: number, from = 1) => Array.from({ length: n }, (_, i) => String(from + i));

const normalizeWorkspaceSettings = normalizeStoredSettings;
const effectiveWorkspaceSettings = (raw: unknown, displayName?: string) => effectiveSettings(raw, { displayName });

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

describe("the slices of one store", () => {
  // a file as an earlier version wrote it: every slice's keys, in that version's order
  const existing = {
    version: 1,
    updatedAt: 1_700_000_000_000,
    device: "web",
    workspace: {
      attachmentFolders: ["img", "docs"],
      defaultAttachmentFolder: "docs",
      todoListName: "Inbox",
      todoGroups: ["Inbox", "Home"],
      todoLabels: { r1: ["a b"] },
      linkDigestFolder: "Links",
      discordChannelId: "42",
      discordChannelAllowedUserIds: ["7", "8"],
      codeTaskFolder: "code",
      masterAgentPersona: "Terse.",
      workTrendHour: 14,
      ontologyExcludeFolders: ["Archive/2023"],
      linkDigestEnabled: true,
      linkDigestAnalyze: true,
      discordNotifyInbox: true,
      discordChannelEnabled: true,
      autoCreatePrOnTaskDone: true,
      reminderResearchEnabled: true,
      mindmapAutoLinkEnabled: true,
      masterAgentEnabled: false,
      masterMemoryEnabled: false,
      masterMemoryCompactContext: true,
      masterNotifySystem: false,
      agentTaskPipelineEnabled: false,
      agentTaskAutoRun: true,
      changeAdvisorEnabled: false,
      changeAdvisorWebSearch: true,
      changeAdvisorInlineComments: true,
      workTrendEnabled: false,
      commentAutoAnswer: false,
      reviewPeriodic: true,
      reviewMindmapOnChange: true,
      reviewWebSearch: true,
      reviewAutoInstances: false,
      capabilityAutoRun: false,
      ontologyExcludeCode: true,
    },
    ai: null,
  };

  it("reads an existing settings file and writes it again byte for byte", () => {
    const text = `${JSON.stringify(existing, null, 2)}\n`;
    const file = readSettingsFile(text, "/w")!;
    expect(file.workspace).toEqual(existing.workspace);
    const again = JSON.parse(encodeSettingsFile(existing.updatedAt, file.workspace, defaultAiSettings()));
    expect(JSON.stringify(again.workspace, null, 2)).toBe(JSON.stringify(existing.workspace, null, 2));
  });

  it("keeps the keys no slice owns as they are, and a later slice reads its own", () => {
    const raw = { later: { x: [1] }, laterSwitch: "yes", todoListName: " Inbox " };
    expect(normalizeStoredSettings(raw)).toEqual({ later: { x: [1] }, laterSwitch: "yes", todoListName: "Inbox" });
    const later: SettingsSlice<{ laterSwitch?: boolean }> = {
      id: "later",
      keys: ["laterSwitch"],
      normalize: (src) => (typeof src.laterSwitch === "boolean" ? { laterSwitch: src.laterSwitch } : {}),
      effective: (s) => s,
    };
    const off = registerSettingsSlice(later);
    expect(normalizeStoredSettings(raw)).toEqual({ later: { x: [1] }, todoListName: "Inbox" });
    off();
  });

  it("writes a slice's change without touching the other slices' keys", () => {
    localStorage.setItem(workspaceSettingsKey("/w"), JSON.stringify({ masterAgentEnabled: false, future: 1, todoListName: "A" }));
    setSettingsSlice("/w", todoSettings, { todoGroups: [" B ", "B"] });
    expect(JSON.parse(localStorage.getItem(workspaceSettingsKey("/w"))!)).toEqual({ masterAgentEnabled: false, future: 1, todoListName: "A", todoGroups: ["B"] });
    expect(readSettingsSlice("/w", todoSettings)).toMatchObject({ todoListName: "A", todoGroups: ["B"], reminderResearchEnabled: false });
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
