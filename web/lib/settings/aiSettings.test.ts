import { describe, expect, it } from "vitest";

import {
  addProfile,
  approvalModeOf,
  callSettings,
  decodeAiSettings,
  defaultAiSettings,
  ensureCliAgentProfiles,
  isUsableProfile,
  ontologySettings,
  providerInfo,
  removeProfile,
  selectMinutesProfile,
  updateSelected,
  withoutCredentials,
  type AiProfile,
} from "./aiSettings";

const profile = (id: string, extra: Partial<AiProfile> = {}): AiProfile => ({ id, name: id, provider: null, apiKey: "", model: "", ...extra });

describe("the stored AI settings", () => {
  it.each([
    ["not an object", "x", null],
    ["no profile list and no flat fields", { selectedId: "a" }, null],
    ["an empty profile list", { profiles: [] }, null],
    ["only non-objects", { profiles: [1, "a", null] }, null],
  ])("%s reads as none", (_, raw, expected) => {
    expect(decodeAiSettings(raw)).toBe(expected);
  });

  it("migrates the older flat form into one profile 'default'", () => {
    const s = decodeAiSettings({ provider: "openai", apiKey: "k", model: "gpt-4o", agentAutoApprove: true })!;
    expect(s.profiles).toEqual([{ id: "default", name: "GPT", provider: "openai", apiKey: "k", model: "gpt-4o", agentAutoApprove: true }]);
    expect(s.selectedId).toBe("default");
  });

  it("selects the first profile when selectedId names none, and keeps only ontology and minutes ids that name one", () => {
    const s = decodeAiSettings({ profiles: [profile("a"), profile("b")], selectedId: "zz", ontologyProfileId: "b", minutesProfileId: "gone" })!;
    expect([s.selectedId, s.ontologyProfileId, s.minutesProfileId]).toEqual(["a", "b", undefined]);
  });

  it("reads an unknown provider as none and an unknown method as whisper", () => {
    const s = decodeAiSettings({ profiles: [{ id: "a", provider: "bard" }], transcribe: { transcribeMethod: "siri" } })!;
    expect([s.profiles[0].provider, s.profiles[0].name, s.transcribe.transcribeMethod]).toEqual([null, "새 프로필", "whisper"]);
  });

  it("empties every key for the stored copies", () => {
    const s = { ...defaultAiSettings(), profiles: [profile("a", { apiKey: "k1" }), profile("b", { apiKey: "k2" })] };
    s.transcribe = { ...s.transcribe, transcribeApiKey: "t" };
    const bare = withoutCredentials(s);
    expect(JSON.stringify(bare)).not.toMatch(/k1|k2|"t"/);
  });
});

describe("profiles", () => {
  it.each([
    [{}, "ask"],
    [{ agentAutoApprove: true }, "full-auto"],
    [{ agentAutoApprove: false }, "ask"],
    [{ agentApprovalMode: "safe" as const, agentAutoApprove: true }, "safe"],
  ])("approval mode of %j is %s", (p, mode) => expect(approvalModeOf(p)).toBe(mode));

  it.each([
    [profile("a"), false],
    [profile("a", { provider: "openai" }), false],
    [profile("a", { provider: "openai", apiKey: " k " }), true],
    [profile("a", { provider: "mlx-vlm" }), true],
    [profile("a", { provider: "codex-cli" }), true],
  ])("usable: %j → %s", (p, usable) => expect(isUsableProfile(p)).toBe(usable));

  it("resolves an unknown provider id to the catalogue's first entry", () => {
    expect(providerInfo("nope").id).toBe("openrouter");
  });

  it("removing the selected profile passes the selection on; removing the last leaves a fresh default", () => {
    const two = { ...defaultAiSettings(), profiles: [profile("a"), profile("b")], selectedId: "b", ontologyProfileId: "b" };
    const one = removeProfile(two, "b");
    expect([one.selectedId, one.ontologyProfileId, one.profiles.map((p) => p.id)]).toEqual(["a", undefined, ["a"]]);
    expect(removeProfile(one, "a").profiles).toEqual([profile("default", { name: "새 프로필" })]);
  });

  it("sends the transcription fields to transcribe and the rest to the selected profile", () => {
    const s = updateSelected(addProfile(defaultAiSettings(), "x"), { provider: "gemini", transcribeMethod: "openrouter-qwen" });
    expect([s.profiles.find((p) => p.id === "x")?.provider, s.profiles[0].provider, s.transcribe.transcribeMethod]).toEqual([
      "gemini",
      null,
      "openrouter-qwen",
    ]);
  });

  it("takes call settings from a named profile, falling back to chat; ontology carries no approval", () => {
    const s = {
      ...defaultAiSettings(),
      profiles: [profile("a", { provider: "claude-cli", agentApprovalMode: "safe" }), profile("b", { provider: "openai" })],
      selectedId: "a",
      ontologyProfileId: "b",
    };
    expect([callSettings(s, "b").provider, callSettings(s, "nope").provider, callSettings(s).agentApprovalMode]).toEqual([
      "openai",
      "claude-cli",
      "safe",
    ]);
    expect(ontologySettings({ ...s, ontologyProfileId: "a" })).not.toHaveProperty("agentApprovalMode");
    expect(selectMinutesProfile(s, "nope").minutesProfileId).toBeUndefined();
  });

  it("gives detected CLIs profiles: the empty selected one takes the first, the others get 'detected-' ids", () => {
    const s = { ...defaultAiSettings(), profiles: [profile("default", { name: "새 프로필", apiKey: "k" }), profile("detected-codex-cli")] };
    const out = ensureCliAgentProfiles(s, { claude: true, codex: true });
    expect(out.profiles.map((p) => [p.id, p.provider, p.name, p.apiKey])).toEqual([
      ["default", "claude-cli", "Claude Code (CLI)", ""],
      ["detected-codex-cli", null, "detected-codex-cli", ""],
      ["detected-codex-cli-2", "codex-cli", "Codex (CLI)", ""],
    ]);
    expect(ensureCliAgentProfiles(out, { claude: true, codex: true })).toBe(out);
  });
});
