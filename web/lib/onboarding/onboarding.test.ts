import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { installFakeShell } from "@/lib/client/testing";

import { type OnboardingAi, type SelectedAiProfile, isAiConfigured } from "./ai";
import { applyAiAutoDefault, chooseCliProvider } from "./autoDefault";
import { CLI_DETECTION_TTL_MS, detectCliAgents, forgetCliAgents } from "./cli";
import { dismiss, markAiAutoDefaulted, onboardingKey, readOnboarding, reopen, setProgress } from "./record";
import { onboardingComplete, opensOnArrival, showsOnboardingButton } from "./rules";
import { type CheckResults, type OnboardingFacts, onboardingChecks, onboardingProgress } from "./steps";

const ROOT = "/home/u/Notes";

beforeEach(() => {
  localStorage.clear();
  forgetCliAgents();
});
afterEach(() => delete window.__ORVANE__);

describe("record", () => {
  it.each([
    ["nothing stored", undefined, { dismissed: false, aiAutoDefaulted: false }],
    ["both true", JSON.stringify({ dismissed: true, aiAutoDefaulted: true }), { dismissed: true, aiAutoDefaulted: true }],
    ["a text instead of true", JSON.stringify({ dismissed: "yes", aiAutoDefaulted: 1 }), { dismissed: false, aiAutoDefaulted: false }],
    ["not JSON", "{", { dismissed: false, aiAutoDefaulted: false }],
    ["an array", "[true]", { dismissed: false, aiAutoDefaulted: false }],
  ])("reads %s", (_, stored, expected) => {
    if (stored !== undefined) localStorage.setItem(onboardingKey(ROOT), stored);
    expect(readOnboarding(ROOT)).toEqual(expected);
  });

  it("gives the defaults for no root and stores nothing for it", () => {
    expect(readOnboarding(null)).toEqual({ dismissed: false, aiAutoDefaulted: false });
    setProgress("", { dismissed: true });
    expect(localStorage.length).toBe(0);
  });

  it("merges each write into the stored record and stores it normalised", () => {
    localStorage.setItem(onboardingKey(ROOT), JSON.stringify({ dismissed: "yes", extra: 1 }));
    markAiAutoDefaulted(ROOT);
    expect(JSON.parse(localStorage.getItem(onboardingKey(ROOT))!)).toEqual({ dismissed: false, aiAutoDefaulted: true });
    dismiss(ROOT);
    expect(readOnboarding(ROOT)).toEqual({ dismissed: true, aiAutoDefaulted: true });
    reopen(ROOT);
    expect(readOnboarding(ROOT)).toEqual({ dismissed: false, aiAutoDefaulted: true });
  });
});

describe("progress", () => {
  const all = (done: boolean): CheckResults => ({ folders: done, info: done, team: done, schema: done, provider: done, goal: done });

  it.each<[string, Partial<CheckResults>, string | null, number, string[]]>([
    ["nothing done", {}, "compose", 0, []],
    ["a step needs all its checks", { folders: true }, "compose", 0, []],
    ["steps after the current one count when done", { goal: true, provider: true }, "compose", 2, ["ai", "goal"]],
    [
      "outside the desktop the structure check is left out",
      { folders: true, info: true, team: true, schema: null },
      "ai",
      2,
      ["compose", "organize"],
    ],
    ["with the structure check applicable the team alone is not enough", { folders: true, info: true, team: true }, "organize", 1, ["compose"]],
    [
      "API key, folders, information and team: the goal is current",
      { folders: true, info: true, team: true, schema: null, provider: true },
      "goal",
      3,
      ["compose", "organize", "ai"],
    ],
    ["everything", { ...all(true) }, null, 4, ["compose", "organize", "ai", "goal"]],
  ])("%s", (_, results, current, completed, done) => {
    const p = onboardingProgress({ ...all(false), ...results });
    expect([p.current, p.completed, p.finished, p.total]).toEqual([current, completed, current == null, 4]);
    expect(p.steps.filter((s) => s.done).map((s) => s.id)).toEqual(done);
    expect(p.steps.filter((s) => s.current).map((s) => s.id)).toEqual(current ? [current] : []);
  });

  it("lists only the applicable checks of a step", () => {
    const organize = onboardingProgress({ ...all(false), team: true, schema: null }).steps[1];
    expect(organize.checks).toEqual({ team: true });
  });

  const facts: OnboardingFacts = { joinedFolders: 0, info: {}, team: [], objectTypes: null, aiConfigured: false, goals: 0 };
  it.each<[string, Partial<OnboardingFacts>, Partial<CheckResults>]>([
    ["a new workspace", {}, { folders: false, info: false, team: false, schema: null, provider: false, goal: false }],
    ["a joined folder", { joinedFolders: 1 }, { folders: true }],
    ["only an identity in the information", { info: { workspaceId: "w", folderId: "f" } }, { info: false }],
    ["a colour in the information", { info: { color: "red" } }, { info: true }],
    [
      "a team of the master and a proposal",
      {
        team: [
          { id: "master", name: "M", role: "" },
          { id: "p", name: "P", role: "", proposedByAgent: true },
        ],
      },
      { team: false },
    ],
    ["an accepted member", { team: [{ id: "a", name: "Ada", role: "" }] }, { team: true }],
    ["an ontology without types", { objectTypes: 0 }, { schema: false }],
    ["an ontology with a type", { objectTypes: 1 }, { schema: true }],
    ["AI configured and a goal", { aiConfigured: true, goals: 1 }, { provider: true, goal: true }],
  ])("checks %s", (_, over, expected) => {
    expect(onboardingChecks({ ...facts, ...over })).toMatchObject(expected);
  });
});

describe("opening, completion and the activity-bar button", () => {
  const rec = (dismissed: boolean) => ({ dismissed, aiAutoDefaulted: false });
  it.each([
    // dismissed, AI, goal, open → opens on arrival, complete, button
    [false, false, false, false, true, false, true],
    [false, true, false, false, false, false, true],
    [false, false, true, false, false, false, true],
    [false, true, true, false, false, true, false],
    [false, true, true, true, false, true, true],
    [true, false, false, false, false, true, false],
    [true, false, false, true, false, true, true],
  ])("dismissed %s, AI %s, goal %s, open %s: opens %s, complete %s, button %s", (dismissed, aiConfigured, hasGoal, open, opens, complete, button) => {
    const state = { record: rec(dismissed), aiConfigured, hasGoal };
    expect([opensOnArrival(state), onboardingComplete(state), showsOnboardingButton({ ...state, open })]).toEqual([opens, complete, button]);
  });

  it.each([
    [null, false],
    [{ provider: "", apiKey: "k" }, false],
    [{ provider: "openai", apiKey: "  " }, false],
    [{ provider: "openai", apiKey: "sk-1" }, true],
    [{ provider: "mlx-vlm", apiKey: "" }, true],
    [{ provider: "claude-cli", apiKey: "" }, true],
    [{ provider: "codex-cli", apiKey: "" }, true],
  ])("AI profile %j is configured: %s", (profile, configured) => {
    expect(isAiConfigured(profile)).toBe(configured);
  });
});

describe("agent CLI detection", () => {
  it.each([
    ["the answer", async () => ({ claude: true, codex: "yes" }), { claude: true, codex: false }],
    ["a failure: no CLIs", async () => Promise.reject("실행 실패"), { claude: false, codex: false }],
  ])("reads %s and keeps it for 60 s, asking once", async (_, answer, expected) => {
    const shell = installFakeShell(answer);
    const t0 = 1_000_000;
    expect(await detectCliAgents(t0)).toEqual(expected);
    expect(await detectCliAgents(t0 + CLI_DETECTION_TTL_MS - 1)).toEqual(expected);
    expect(shell.calls.map((c) => c.cmd)).toEqual(["detect_cli_agents"]);
    await detectCliAgents(t0 + CLI_DETECTION_TTL_MS);
    expect(shell.calls).toHaveLength(2);
  });

  it.each([
    ["off the desktop", false],
    ["where the desktop lacks the command", true],
  ])("answers no CLIs %s without asking", async (_, desktop) => {
    const shell = desktop ? installFakeShell(async () => ({ claude: true, codex: true }), []) : null;
    expect(await detectCliAgents()).toEqual({ claude: false, codex: false });
    expect(shell?.calls ?? []).toEqual([]);
  });
});

describe("automatic AI default", () => {
  /** AI settings that follow the profile store's rule: the selected profile without provider takes the first CLI. */
  function fakeAi(provider: string) {
    const profile: SelectedAiProfile = { provider, apiKey: "", label: provider };
    const ai: OnboardingAi = {
      selectedProfile: () => ({ ...profile }),
      subscribe: () => () => {},
      ensureCliAgentProfiles: vi.fn((_root, found) => {
        if (!profile.provider) profile.provider = found.claude ? "claude-cli" : "codex-cli";
      }),
      setCliProvider: vi.fn((_root, p) => void (profile.provider = p)),
    };
    return { ai, profile };
  }

  it.each([
    ["desktop, claude found, no provider yet", true, { claude: true, codex: false }, "", true, true, "claude-cli"],
    ["desktop, codex found, no provider yet", true, { claude: false, codex: true }, "", true, true, "codex-cli"],
    ["desktop, a provider already chosen", true, { claude: true, codex: true }, "openai", true, false, "openai"],
    ["desktop, no CLI found", true, { claude: false, codex: false }, "", false, false, ""],
    ["browser", false, { claude: true, codex: true }, "", false, false, ""],
  ])("%s", (_, desktop, found, provider, ensures, marks, after) => {
    const { ai, profile } = fakeAi(provider);
    applyAiAutoDefault(ROOT, desktop, found, ai);
    expect(vi.mocked(ai.ensureCliAgentProfiles).mock.calls.length > 0).toBe(ensures);
    expect(readOnboarding(ROOT).aiAutoDefaulted).toBe(marks);
    expect(profile.provider).toBe(after);
  });

  it("choosing a CLI in the panel sets the provider and marks the default as made", () => {
    const { ai, profile } = fakeAi("openai");
    chooseCliProvider(ROOT, "codex-cli", ai);
    expect([profile.provider, readOnboarding(ROOT).aiAutoDefaulted]).toEqual(["codex-cli", true]);
  });
});
