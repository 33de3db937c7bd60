import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { installFakeShell } from "@/lib/client/testing";
import {
  type OnboardingAi,
  forgetCliAgents,
  onboardingButtonShown,
  provideOnboardingAi,
  readOnboarding,
  toggleOnboardingPanel,
} from "@/lib/onboarding";
import { actions, openRoot, refreshWorkspaceStore } from "@/lib/workspace";

import { contributeOnboarding } from "./contribute";
import { OnboardingHost } from "./OnboardingHost";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const ROOT = "/home/u/Notes";
let host: HTMLDivElement;
let root: Root;
let takeBack: () => void = () => {};

/** AI settings whose selected profile the test sets, following the profile store's rules. */
function provideAi(provider: string, apiKey = "") {
  const profile = { provider, apiKey, label: provider };
  const listeners = new Set<() => void>();
  const changed = () => listeners.forEach((l) => l());
  const ai: OnboardingAi = {
    selectedProfile: () => ({ ...profile }),
    subscribe: (_root, l) => (listeners.add(l), () => void listeners.delete(l)),
    ensureCliAgentProfiles: () => {},
    setCliProvider: (_root, p) => {
      profile.provider = p;
      changed();
    },
  };
  takeBack = provideOnboardingAi(ai);
  return profile;
}

const settle = () => act(async () => void (await new Promise((r) => setTimeout(r, 0))));

async function mount(isDesktop = false) {
  openRoot(ROOT);
  await act(async () => root.render(<OnboardingHost root={ROOT} isDesktop={isDesktop} />));
  await settle();
}

const panel = () => host.querySelector<HTMLElement>('[role="dialog"]');
const button = (text: string) => Array.from(host.querySelectorAll("button")).find((b) => b.textContent === text);
const stepClass = (id: string) => host.querySelector(`[data-step="${id}"]`)?.className ?? "";

/** Everything but the goal: a joined folder, information, a team member. */
function seedAllButGoal() {
  localStorage.setItem(`orvane:workspace-folders:${ROOT}`, JSON.stringify([{ root: "/home/u/Code", name: "Code" }]));
  localStorage.setItem(`orvane:workspace-info:${ROOT}`, JSON.stringify({ description: "Docs" }));
  localStorage.setItem(`orvane:workspace-team:${ROOT}`, JSON.stringify([{ id: "a", name: "Ada", role: "Writes" }]));
  refreshWorkspaceStore();
}

beforeEach(() => {
  localStorage.clear();
  forgetCliAgents();
  host = document.createElement("div");
  document.body.appendChild(host);
  root = createRoot(host);
});
afterEach(async () => {
  await act(async () => root.unmount());
  host.remove();
  takeBack();
  takeBack = () => {};
  delete window.__ORVANE__;
});

describe("getting started in the window's body", () => {
  it.each([
    ["a new workspace", () => {}, true],
    ["an API-key provider without a goal", () => provideAi("openai", "sk-1"), false],
    ["a goal without AI", () => localStorage.setItem(`orvane:workspace-goals:${ROOT}`, JSON.stringify([{ id: "g", title: "Ship" }])), false],
    ["a dismissed record", () => localStorage.setItem(`orvane:onboarding:${ROOT}`, JSON.stringify({ dismissed: true })), false],
    ["a record dismissed as text", () => localStorage.setItem(`orvane:onboarding:${ROOT}`, JSON.stringify({ dismissed: "yes" })), true],
  ])("opens by itself for %s: %s", async (_, seed, opens) => {
    seed();
    await mount();
    expect(panel() != null).toBe(opens);
  });

  it("opened from the bar with AI set up, shows the goal as current; adding it finishes, closes and dismisses", async () => {
    provideAi("openai", "sk-1");
    seedAllButGoal();
    await mount();
    expect(panel()).toBeNull();
    expect(onboardingButtonShown()).toBe(true);
    await act(async () => toggleOnboardingPanel());
    expect(["compose", "organize", "ai", "goal"].map(stepClass)).toEqual([
      "orv-onb-step orv-onb-step--done",
      "orv-onb-step orv-onb-step--done",
      "orv-onb-step orv-onb-step--done",
      "orv-onb-step orv-onb-step--current",
    ]);
    expect(panel()!.textContent).toContain("3/4 done");
    const field = host.querySelector<HTMLInputElement>(".orv-onb-step__input")!;
    await act(async () => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(field, "Ship the docs");
      field.dispatchEvent(new Event("input", { bubbles: true }));
    });
    await act(async () => button("Add goal")!.click());
    await settle();
    expect(panel()).toBeNull();
    expect(readOnboarding(ROOT).dismissed).toBe(true);
    expect(onboardingButtonShown()).toBe(false);
  });

  it("on the desktop offers only the detected CLI, and choosing it sets AI up for the user", async () => {
    installFakeShell(async (cmd) => (cmd === "detect_cli_agents" ? { claude: true, codex: false } : null));
    const profile = provideAi("openai");
    await mount(true);
    expect([button("Use Claude Code") != null, button("Use Codex") != null]).toEqual([true, false]);
    expect(button("Use Claude Code")!.className).toContain("orv-onb__btn--primary");
    await act(async () => button("Use Claude Code")!.click());
    expect(profile.provider).toBe("claude-cli");
    expect(readOnboarding(ROOT)).toEqual({ dismissed: false, aiAutoDefaulted: true });
    expect(stepClass("ai")).toContain("orv-onb-step--done");
  });

  it("decides again each time another workspace arrives, and not for the same one written differently", async () => {
    const OTHER = "/home/u/Work";
    localStorage.setItem(`orvane:workspace-goals:${OTHER}`, JSON.stringify([{ id: "g", title: "Ship" }]));
    await mount();
    expect(panel()).not.toBeNull();
    const show = (r: string) => act(async () => root.render(<OnboardingHost root={r} isDesktop={false} />));
    await show(OTHER);
    expect(panel()).toBeNull();
    await show(ROOT);
    expect(panel()).not.toBeNull();
    await act(async () => toggleOnboardingPanel());
    await show(`${ROOT}/`);
    expect(panel()).toBeNull();
  });

  it("any close from the panel dismisses it", async () => {
    await mount();
    await act(async () => host.querySelector<HTMLButtonElement>('[aria-label="Close getting started"]')!.click());
    expect(panel()).toBeNull();
    expect(readOnboarding(ROOT).dismissed).toBe(true);
  });

  it('comes back from the command palette\'s "Getting started" after "Do this later"', async () => {
    const off = contributeOnboarding();
    try {
      await mount();
      await act(async () => button("Do this later")!.click());
      expect(panel()).toBeNull();
      expect(onboardingButtonShown()).toBe(false);
      const command = actions.list().find((a) => a.labelKey === "onboarding.reopen");
      expect(command).toBeDefined();
      await act(async () => command!.run({ target: null, apple: false }));
      expect(panel()).not.toBeNull();
      expect(readOnboarding(ROOT).dismissed).toBe(true); // reopening leaves the record as it is
    } finally {
      off();
    }
  });
});
