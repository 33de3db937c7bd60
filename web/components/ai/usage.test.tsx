import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import {
  claudeProviderUsage,
  codexProviderUsage,
  compactTimeToReset,
  dataAge,
  forgetCliAgents,
  planLabel,
  remainingShare,
  timeToReset,
  usageLevel,
  usageQueryOptions,
  windowLabel,
  type ClaudeUsage,
  type CodexUsage,
} from "@/lib/ai";
import { translator } from "@/lib/i18n";
import { StatusBar } from "@/components/workspace";

import { UsagePanel, usageItem } from "./UsageItem";
import { chipAccessibleName, chipView, panelNote, tooltipLines } from "./usageView";

const answers = vi.hoisted(() => ({ value: {} as Record<string, () => Promise<unknown>> }));
vi.mock("@/lib/client", async (original) => ({
  ...(await original<object>()),
  isDesktop: () => true,
  isBuilt: () => true,
  invoke: (cmd: string) => (answers.value[cmd] ?? (() => Promise.reject(new Error(cmd))))(),
}));

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const t = translator("en");
const NOW = Date.UTC(2027, 0, 1);
const MIN = 60_000;

describe("usage formatters", () => {
  it("remaining share and level", () => {
    expect([12.4, 100.6, -3, 0, null, undefined, Number.NaN].map(remainingShare)).toEqual([88, 0, 100, 100, null, null, null]);
    expect([10, 11, 30, 31, 0, 100, null].map(usageLevel)).toEqual(["--danger", "--warn", "--warn", "--ok", "--danger", "--ok", "--ok"]);
  });

  it("time to reset, full and compact, from seconds or date texts", () => {
    const cases: Array<[number | string | null, string | null, string | null]> = [
      [(NOW + 90 * MIN) / 1000, "1h 30m", "1h30m"],
      [(NOW + 30_000) / 1000, "1m", "1m"],
      [(NOW + 7 * MIN) / 1000, "7m", "7m"],
      [(NOW + 120 * MIN) / 1000, "2h", "2h"],
      [(NOW + (2 * 1440 + 5 * 60 + 10) * MIN) / 1000, "2d", "2d5h"],
      [(NOW + 2 * 1440 * MIN) / 1000, "2d", "2d"],
      [new Date(NOW + 3 * 1440 * MIN).toISOString(), "3d", "3d"],
      [(NOW - MIN) / 1000, null, null],
      [NOW / 1000, null, null],
      ["not a date", null, null],
      [null, null, null],
    ];
    for (const [at, full, compact] of cases) {
      expect(timeToReset(at, NOW), String(at)).toBe(full);
      expect(compactTimeToReset(at, NOW), String(at)).toBe(compact);
    }
  });

  it("data age, plan and window labels", () => {
    expect([0, 59_999, MIN, 59 * MIN, 60 * MIN, 1439 * MIN, 1440 * MIN, 3 * 1440 * MIN].map((ago) => dataAge(NOW - ago, NOW))).toEqual([
      null,
      null,
      "1m",
      "59m",
      "1h",
      "23h",
      "1d",
      "3d",
    ]);
    expect(["max", "pro", "team", null, ""].map(planLabel)).toEqual(["Max", "Pro", "team", null, null]);
    expect([300, 10_080, 45, 1440, null].map(windowLabel)).toEqual(["5h", "7d", "45m", "1d", null]);
  });
});

const claude = (over: Partial<ClaudeUsage> = {}): ClaudeUsage => ({
  account: { email: "a@b.c", displayName: null, organization: null, plan: "max" },
  usage: { fiveHour: { utilization: 12.4, resetsAt: new Date(NOW + 90 * MIN).toISOString() }, sevenDay: { utilization: 75, resetsAt: null } },
  status: "ok",
  fetchedAt: NOW - 5 * MIN,
  ...over,
});
const codex = (over: Partial<CodexUsage> = {}): CodexUsage => ({
  usage: {
    primary: { utilization: 20, windowMinutes: 300, resetsAt: (NOW + 90 * MIN) / 1000 },
    secondary: { utilization: 95, windowMinutes: 10_080, resetsAt: null },
  },
  plan: "plus",
  status: "ok",
  fetchedAt: NOW,
  ...over,
});

describe("usage views", () => {
  it("the Claude chip, tooltip and accessible name", () => {
    const u = claudeProviderUsage(claude());
    expect(chipView(t, u, NOW)).toEqual({
      dash: false,
      first: { pct: 88, level: "--ok", tag: "5h" },
      second: { pct: 25, level: "--warn", tag: "W" },
    });
    expect(tooltipLines(t, u, true, NOW)).toEqual(["CLI running", "a@b.c", "Max", "Session: 88% left · Resets in 1h 30m", "Weekly: 25% left"]);
    expect(chipAccessibleName(t, u, false, NOW)).toBe("Open Claude usage · a@b.c · Max");
  });

  it("a dash on the Claude chip and the panel's note for every state without shares", () => {
    const rows: Array<[Partial<ClaudeUsage>, string]> = [
      [{ status: "token-expired", usage: null }, "Token expired — runs Claude Code to refresh automatically"],
      [{ status: "api-error", usage: null }, "Failed to fetch usage"],
      [{ status: "no-credentials", usage: null, account: null }, "No usage data"],
      [{ usage: { fiveHour: null, sevenDay: { utilization: 1, resetsAt: null } } }, ""],
    ];
    for (const [over, note] of rows) {
      const u = claudeProviderUsage(claude(over));
      expect(chipView(t, u, NOW).dash, JSON.stringify(over)).toBe(true);
      if (note) expect(panelNote(t, u, NOW)).toBe(note);
    }
  });

  it("the Codex chip's compact resets and window labels, and its failure", () => {
    const u = codexProviderUsage(codex());
    expect(chipView(t, u, NOW)).toEqual({
      dash: false,
      first: { pct: 80, level: "--ok", tag: "1h30m" },
      second: { pct: 5, level: "--danger", tag: "7d" },
    });
    expect(tooltipLines(t, u, false, NOW)).toEqual(["plus", "5h: 80% left · Resets in 1h 30m", "7d: 5% left"]);
    const bare = codexProviderUsage(codex({ usage: { primary: { utilization: 1, windowMinutes: null, resetsAt: null }, secondary: null } }));
    expect(chipView(t, bare, NOW).first?.tag).toBe("Primary");
    const gone = codexProviderUsage(codex({ status: "unavailable", usage: null, plan: null }));
    expect(chipView(t, gone, NOW).dash).toBe(true);
    expect(tooltipLines(t, gone, false, NOW)).toEqual(["Failed to fetch Codex usage"]);
    expect(panelNote(t, gone, NOW)).toBe("Failed to fetch Codex usage");
    expect(panelNote(t, codexProviderUsage(codex({ usage: { primary: null, secondary: null } })), NOW)).toBe("No usage data");
  });

  it("the queries refetch every 5 min while ok and every 15 s otherwise", () => {
    const o = usageQueryOptions("claude", true);
    expect(o.queryKey).toEqual(["claude", "usage"]);
    expect([o.staleTime, o.retry, o.refetchOnWindowFocus]).toEqual([240_000, 1, false]);
    expect(o.refetchInterval({ state: { data: claude() } })).toBe(300_000);
    expect(o.refetchInterval({ state: { data: claude({ status: "api-error" }) } })).toBe(15_000);
    expect(o.refetchInterval({ state: { data: undefined } })).toBe(15_000);
    expect(usageQueryOptions("codex", false).enabled).toBe(false);
  });
});

describe("usage chips in the status bar", () => {
  let el: HTMLElement;
  let root: Root;
  beforeEach(() => {
    forgetCliAgents();
    el = document.createElement("div");
    document.body.appendChild(el);
    root = createRoot(el);
  });
  afterEach(() => {
    act(() => root.unmount());
    el.remove();
  });

  async function mount() {
    const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    await act(async () => {
      root.render(
        <QueryClientProvider client={client}>
          <StatusBar root="/w" isDesktop now={() => NOW} items={[usageItem("claude"), usageItem("codex")] as never} />
        </QueryClientProvider>,
      );
    });
    for (let i = 0; i < 5; i++) await act(async () => await new Promise((r) => setTimeout(r, 0)));
  }

  it("shows no chip while loading, and a dash with its panel for no credentials", async () => {
    answers.value = {
      detect_cli_agents: async () => ({ claude: true, codex: true }),
      claude_usage: async () => claude({ status: "no-credentials", usage: null, account: null }),
      codex_usage: () => new Promise(() => undefined),
    };
    await mount();
    expect(el.querySelector(".orv-statusbar__usage--codex")).toBeNull();
    const chip = el.querySelector<HTMLButtonElement>(".orv-statusbar__usage--claude")!;
    expect(chip.textContent).toContain("—");
    act(() => chip.click());
    const panel = el.querySelector("[role=dialog]")!;
    expect(panel.textContent).toContain("No usage data");
    expect(panel.textContent).toContain("Updated 5m ago");
    act(() => (panel as HTMLElement).click());
    expect(el.querySelector("[role=dialog]")).not.toBeNull();
    act(() => el.querySelector<HTMLElement>(".orv-cusage__backdrop")!.click());
    expect(el.querySelector("[role=dialog]")).toBeNull();
  });

  it("shows nothing for an agent that is not installed", async () => {
    answers.value = {
      detect_cli_agents: async () => ({ claude: false, codex: true }),
      claude_usage: async () => claude(),
      codex_usage: async () => codex(),
    };
    await mount();
    expect(el.querySelector(".orv-statusbar__usage--claude")).toBeNull();
    const chip = el.querySelector(".orv-statusbar__usage--codex")!;
    expect(chip.textContent).toContain("80% 1h30m");
    expect(chip.getAttribute("aria-label")).toBe("Codex usage remaining · plus · 5h: 80% left · Resets in 1h 30m");
  });

  it("lists the agent's open terminals in its panel; opening one closes the panel and switches to it", () => {
    const opened: string[] = [];
    const close = vi.fn();
    act(() =>
      root.render(
        <UsagePanel
          now={NOW}
          close={close}
          data={{
            provider: "claude",
            usage: claudeProviderUsage(claude()),
            running: true,
            sessions: [
              { id: "s1", label: "notes", cwd: "/w/notes", status: "running", provider: "claude" },
              { id: "s2", label: "old", cwd: "/w/old", status: "exited", provider: "claude" },
            ],
            openSession: (id) => opened.push(id),
          }}
        />,
      ),
    );
    const text = el.textContent ?? "";
    expect(text).toContain("Open terminals (2)");
    expect(text).toContain("Session88% left");
    expect(text).toContain("Resets in 1h 30m");
    expect(text).toContain("a@b.c · Max");
    expect(el.querySelectorAll(".orv-cusage__dot--running").length).toBe(1);
    act(() => el.querySelectorAll<HTMLButtonElement>(".orv-cusage__session")[1].click());
    expect(close).toHaveBeenCalledTimes(1);
    expect(opened).toEqual(["s2"]);
  });
});
