import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";

import { installFakeShell } from "@/lib/client/testing";
import {
  botTokenDelete,
  botTokenHas,
  botTokenSet,
  discordSettings,
  setSettingsSlice,
  updateSelected,
  readAiSettings,
  writeAiSettings,
} from "@/lib/settings";

import { NotifyTab } from "./NotifyTab";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | null = null;
let host: HTMLElement | null = null;
afterEach(() => {
  act(() => root?.unmount());
  host?.remove();
  root = host = null;
  localStorage.clear();
  delete window.__ORVANE__;
  vi.useRealTimers();
});

const CH = "123456789012345678";

function configure(provider: "claude-cli" | "openai", users = ["111"]) {
  setSettingsSlice("/w", discordSettings, { discordChannelEnabled: true, discordChannelId: CH, discordChannelAllowedUserIds: users });
  writeAiSettings("/w", updateSelected(readAiSettings("/w"), { provider }));
}

function show() {
  host = document.createElement("div");
  document.body.appendChild(host);
  root = createRoot(host);
  act(() => root!.render(<NotifyTab root="/w" isDesktop={true} goTo={() => {}} />));
}

const statusLine = () => host!.querySelector(".orv-settings__status, .orv-settings__warn:last-of-type")?.textContent ?? "";

describe("the Gateways tab's status line", () => {
  it.each<[string, "claude-cli" | "openai", string[], object[], string]>([
    [
      "a running listener",
      "claude-cli",
      ["111"],
      [{ channelId: CH, running: true, lastError: null, repliedCount: 3 }],
      "✅ Agent gateway connected · 3 reply/replies sent in this session",
    ],
    [
      "a listener's error",
      "claude-cli",
      ["111"],
      [{ channelId: CH, running: true, lastError: "Discord said 403", repliedCount: 0 }],
      "⚠️ Discord listener error: Discord said 403",
    ],
    ["an API profile", "openai", ["111"], [{ channelId: CH, running: true, lastError: null, repliedCount: 1 }], "To start the agent gateway"],
    ["no allowed user", "claude-cli", [], [], "To start the agent gateway"],
  ])("with %s", async (_, provider, users, statuses, text) => {
    installFakeShell(async (cmd) => (cmd === "discord_bot_token_has" ? true : cmd === "discord_remote_status_all" ? statuses : null));
    configure(provider, users);
    show();
    await vi.waitFor(() => expect(statusLine()).toContain(text));
  });

  it("asks again every 3 s", async () => {
    vi.useFakeTimers({ toFake: ["setInterval"] });
    const fake = installFakeShell(async (cmd) => (cmd === "discord_bot_token_has" ? true : cmd === "discord_remote_status_all" ? [] : null));
    configure("claude-cli");
    show();
    const asked = () => fake.calls.filter((c) => c.cmd === "discord_remote_status_all").length;
    expect(asked()).toBe(1);
    act(() => vi.advanceTimersByTime(3_000));
    expect(asked()).toBe(2);
  });
});

describe("the token wrappers in the browser", () => {
  it("answer false, nothing, or the desktop-only refusal", async () => {
    expect(await botTokenHas()).toBe(false);
    await expect(botTokenSet("t")).rejects.toThrow("Discord channel integration requires the desktop app");
    await expect(botTokenDelete()).resolves.toBeUndefined();
  });
});
