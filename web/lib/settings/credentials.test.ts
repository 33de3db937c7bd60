// Credentials on the desktop go through the keyring commands (a fake shell here); the stored
// copies of the settings and the settings file never keep them once their store took them.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { COMMANDS } from "@/lib/commands.generated";
import { installFakeShell } from "@/lib/client/testing";
import { createFakeWorkspace } from "@/lib/workspace/sync/testing";

const fake = vi.hoisted(() => ({ ws: null as unknown as ReturnType<typeof createFakeWorkspace> }));
vi.mock("@/lib/workspace/api", () => ({ getWorkspaceApi: (root: string) => fake.ws.api(root) }));
vi.mock("@/lib/workspace/data/selfWrite", () => ({ markSelfWrite: () => {} }));

import { addProfile, defaultAiSettings, removeProfile, updateSelected } from "./aiSettings";
import { credentialProblem, credentialValue, resetCredentialsForTest } from "./credentials";
import { SETTINGS_FILE, startSettingsSync } from "./settingsFile";
import { agentSettings, discordSettings } from "./slices";
import {
  aiSettingsKey,
  moveLegacyCredentials,
  providerRef,
  readAiSettings,
  readStoredSettings,
  setSettingsSlice,
  workspaceSettingsKey,
  writeAiSettings,
} from "./stores";

const ROOT = "/home/u/Notes";
const KEYRING = ["credential_set", "credential_get", "credential_delete"];
const HOOK = "https://discord.com/api/webhooks/1/abc";

/** A desktop shell whose keyring holds items in a map, refuses every write when `refuse`, or lacks the commands. */
function desktop(mode: "keyring" | "refusing" | "no keyring") {
  const items = new Map<string, string>();
  // as the back end: only a provider key may name a profile
  const id = (a: Record<string, string>) => {
    if ((a.kind === "provider") !== ("id" in a)) throw new Error(`invalid args \`id\` for ${a.kind}`);
    return `${a.kind}:${a.id ?? "-"}:${a.root}`;
  };
  const shell = installFakeShell(
    async (cmd, args) => {
      const a = (args ?? {}) as Record<string, string>;
      if (mode === "refusing" && cmd !== "credential_get") throw new Error("org.freedesktop.secrets was not provided by any .service files");
      if (cmd === "credential_set") items.set(id(a), a.value);
      if (cmd === "credential_get") return items.get(id(a)) ?? null;
      if (cmd === "credential_delete") items.delete(id(a));
      return null;
    },
    mode === "no keyring" ? Object.keys(COMMANDS).filter((c) => !KEYRING.includes(c)) : [...new Set([...Object.keys(COMMANDS), ...KEYRING])],
  );
  return { shell, items };
}

const flush = async () => {
  for (let i = 0; i < 10; i++) await Promise.resolve();
  await new Promise((r) => setTimeout(r, 0));
};

let shell: ReturnType<typeof installFakeShell> | null = null;
beforeEach(() => {
  fake.ws = createFakeWorkspace();
  localStorage.clear();
  resetCredentialsForTest();
});
afterEach(() => {
  shell?.uninstall();
  shell = null;
});

describe("credentials on the desktop", () => {
  it.each([
    ["keyring", true, null],
    ["refusing", false, /org\.freedesktop\.secrets/],
    ["no keyring", false, /credential_set is not available/],
  ] as const)("a key typed with %s: stored %s, kept for the session, never in local storage", async (mode, stored, problem) => {
    const d = desktop(mode);
    shell = d.shell;
    writeAiSettings(ROOT, updateSelected(defaultAiSettings(), { provider: "openai", apiKey: "sk-1" }));
    await flush();
    expect(d.items.get(`provider:default:${ROOT}`)).toBe(stored ? "sk-1" : undefined);
    expect(credentialValue(providerRef(ROOT, "default"))).toBe("sk-1");
    expect(readAiSettings(ROOT).profiles[0].apiKey).toBe("sk-1");
    expect(localStorage.getItem(aiSettingsKey(ROOT))).not.toContain("sk-1");
    if (problem) expect(credentialProblem()).toMatch(problem);
    else expect(credentialProblem()).toBeNull();
  });

  it("deletes a removed profile's key and keeps the webhook address out of the local copy", async () => {
    const d = desktop("keyring");
    shell = d.shell;
    let s = updateSelected(addProfile(defaultAiSettings(), "p2"), { provider: "gemini", apiKey: "g-key" });
    writeAiSettings(ROOT, s);
    setSettingsSlice(ROOT, discordSettings, { discordWebhookUrl: HOOK });
    setSettingsSlice(ROOT, agentSettings, { masterAgentEnabled: false });
    await flush();
    expect([...d.items.keys()].sort()).toEqual([`provider:p2:${ROOT}`, `webhook:-:${ROOT}`]);
    s = removeProfile(readAiSettings(ROOT), "p2");
    writeAiSettings(ROOT, s);
    await flush();
    expect(d.shell.calls.filter((c) => c.cmd === "credential_delete")).toEqual([
      { cmd: "credential_delete", args: { root: ROOT, kind: "provider", id: "p2" } },
    ]);
    expect(JSON.parse(localStorage.getItem(workspaceSettingsKey(ROOT))!)).toEqual({ masterAgentEnabled: false });
    expect(readStoredSettings(ROOT).discordWebhookUrl).toBe(HOOK);
  });
});

describe("legacy clear copies", () => {
  const clearCopies = () => {
    localStorage.setItem(
      aiSettingsKey(ROOT),
      JSON.stringify({ profiles: [{ id: "default", provider: "anthropic", apiKey: "old-key", model: "" }], selectedId: "default" }),
    );
    localStorage.setItem(workspaceSettingsKey(ROOT), JSON.stringify({ discordWebhookUrl: HOOK, reviewPeriodic: true }));
  };

  it.each([
    ["keyring", true],
    ["refusing", false],
  ] as const)("in local storage, with a %s: moved and removed only once their store took them", async (mode, moved) => {
    const d = desktop(mode);
    shell = d.shell;
    clearCopies();
    expect(await moveLegacyCredentials(ROOT)).toBe(moved);
    const copies = `${localStorage.getItem(aiSettingsKey(ROOT))}${localStorage.getItem(workspaceSettingsKey(ROOT))}`;
    expect(copies.includes("old-key")).toBe(!moved);
    expect(copies.includes(HOOK)).toBe(!moved);
    expect(JSON.parse(localStorage.getItem(workspaceSettingsKey(ROOT))!).reviewPeriodic).toBe(true);
    expect(readAiSettings(ROOT).profiles[0].apiKey).toBe("old-key");
  });

  it.each([
    ["keyring", true],
    ["refusing", false],
  ] as const)("in settings.json, with a %s: the file is rewritten without them only once moved", async (mode, moved) => {
    const d = desktop(mode);
    shell = d.shell;
    const file = {
      version: 1,
      updatedAt: 5,
      device: "desktop",
      workspace: { discordWebhookUrl: HOOK, masterAgentEnabled: false },
      ai: { profiles: [{ id: "default", provider: "openai", apiKey: "file-key", model: "" }], selectedId: "default" },
    };
    const text = `${JSON.stringify(file, null, 2)}\n`;
    fake.ws.put(ROOT, SETTINGS_FILE, text);
    const sync = startSettingsSync(ROOT);
    await flush();
    await flush();
    sync.stop();
    const after = fake.ws.text(ROOT, SETTINGS_FILE)!;
    if (moved) {
      const written = JSON.parse(after);
      expect(written.workspace).toEqual({ masterAgentEnabled: false });
      expect(written.ai.profiles[0]).toMatchObject({ provider: "openai", apiKey: "" });
      expect(d.items.get(`provider:default:${ROOT}`)).toBe("file-key");
    } else expect(after).toBe(text);
    // applied either way: the settings read with their credentials, the local copies without
    expect(readAiSettings(ROOT).profiles[0].apiKey).toBe("file-key");
    expect(readStoredSettings(ROOT)).toEqual({ discordWebhookUrl: HOOK, masterAgentEnabled: false });
    expect(`${localStorage.getItem(aiSettingsKey(ROOT))}${localStorage.getItem(workspaceSettingsKey(ROOT))}`).not.toMatch(/file-key|webhooks/);
  });
});
