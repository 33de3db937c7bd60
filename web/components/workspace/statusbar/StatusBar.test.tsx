import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";

import { installFakeShell } from "@/lib/client/testing";

import {
  claudeChipText,
  codexChipText,
  collectBackgroundTasks,
  gitChipParts,
  percentLeft,
  pullRequestChipText,
  resetText,
  taskChipLabel,
  usageLevel,
  windowLabel,
} from "./model";
import type { PermissionRequest } from "./chips";
import {
  backgroundTasksItem,
  calendarItem,
  chatItem,
  decisionsItem,
  gitStatusItem,
  permissionsItem,
  remindersItem,
  runningTasksItem,
  systemStatsItem,
  usageItem,
} from "./items";
import type { BackgroundTask, DecisionSummary, GitInfo, ProviderUsage, PullRequestCount, SystemStats } from "./model";
import { startTerminalSessionRefresh } from "./sessions";
import { StatusBar } from "./StatusBar";
import type { StatusItem } from "@/lib/workspace/frame";

/** What the features hand the bar's items in these cases. */
interface Given {
  root: string;
  isDesktop: boolean;
  now?: () => number;
  backgroundTasks?: readonly BackgroundTask[];
  decisions?: readonly DecisionSummary[];
  onOpenDecisions?: () => void;
  taskRunLogs?: readonly { status: string }[];
  onOpenRunLog?: () => void;
  permissionRequests?: readonly PermissionRequest[];
  onAnswerPermission?: (id: string, behavior: "allow" | "deny") => void;
  git?: GitInfo | null;
  pullRequests?: PullRequestCount | null;
  calendarCount?: number | null;
  onOpenCalendar?: () => void;
  reminderCount?: number | null;
  todoOpen?: boolean;
  onToggleTodo?: () => void;
  chatOpen?: boolean;
  onToggleChat?: () => void;
  systemStats?: { data: SystemStats | null; showMemory: boolean; showGpu: boolean } | null;
  claude?: ProviderUsage | null;
  codex?: ProviderUsage | null;
}

/** The items as each feature registers them, over the given data. */
function itemsOf(p: Given): StatusItem[] {
  const items: StatusItem<never>[] = [
    backgroundTasksItem(() => p.backgroundTasks),
    decisionsItem(() => (p.decisions ? { decisions: p.decisions, onOpen: p.onOpenDecisions } : null)),
    runningTasksItem(() => (p.taskRunLogs ? { logs: p.taskRunLogs, onOpen: p.onOpenRunLog } : null)),
    permissionsItem(() => (p.permissionRequests && p.onAnswerPermission ? { requests: p.permissionRequests, onAnswer: p.onAnswerPermission } : null)),
    gitStatusItem(() => (p.git ? { git: p.git, pullRequests: p.pullRequests } : null)),
    calendarItem(() => (p.calendarCount !== undefined ? { count: p.calendarCount, onOpen: p.onOpenCalendar } : null)),
    remindersItem(() => (p.reminderCount !== undefined ? { count: p.reminderCount, open: p.todoOpen, onToggle: p.onToggleTodo } : null)),
    chatItem(() => (p.onToggleChat ? { open: !!p.chatOpen, onToggle: p.onToggleChat } : null)),
    systemStatsItem(() => p.systemStats),
    usageItem("claude", () => p.claude),
    usageItem("codex", () => p.codex),
  ] as unknown as StatusItem<never>[];
  return items as unknown as StatusItem[];
}
const bar = (p: Given) => <StatusBar root={p.root} isDesktop={p.isDesktop} now={p.now} items={itemsOf(p)} />;

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | null = null;
let host: HTMLElement | null = null;
afterEach(() => {
  act(() => root?.unmount());
  host?.remove();
  root = host = null;
  delete window.__ORVANE__;
  vi.useRealTimers();
});

function render(props: Given): HTMLElement {
  host = document.createElement("div");
  document.body.appendChild(host);
  root = createRoot(host);
  act(() => root!.render(bar(props)));
  return host;
}
const rerender = (props: Given) => act(() => root!.render(bar(props)));
/** The element's text pieces joined by single spaces (chips lay their pieces out with gaps). */
function text(el: Element | null | undefined): string | null {
  if (!el) return null;
  const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
  const parts: string[] = [];
  for (let n = walker.nextNode(); n; n = walker.nextNode()) parts.push(n.textContent ?? "");
  return parts.join(" ").replace(/\s+/g, " ").trim();
}
const t = (key: string) => key;

describe("status bar model", () => {
  it("collects background tasks, leaving out kinds with own entries and runs older than 20 minutes", () => {
    const now = 10_000_000;
    const tasks = collectBackgroundTasks(
      {
        ontology: { done: 2, total: 5 },
        agentAnalysing: true,
        goalPlanning: true,
        aiRuns: [
          { kind: "review", label: "Review", running: true, startedAt: now - 1_000 },
          { kind: "review", label: "Review", running: true, startedAt: now - 2_000 },
          { kind: "minutes", label: "Minutes", running: true, startedAt: now - 1_200_000 },
          { kind: "task-run", label: "Task", running: true, startedAt: now },
          { kind: "translate", label: "Translate", running: false, startedAt: now },
        ],
        now,
      },
      t,
    );
    expect(tasks.map(taskChipLabel)).toEqual(["statusbar.bg.ontology 2/5", "statusbar.bg.agent", "statusbar.bg.goalPlan", "Review"]);
    expect(taskChipLabel({ key: "x", label: "L", total: 3 })).toBe("L 0/3");
    expect(taskChipLabel({ key: "x", label: "L", done: 1, total: 0 })).toBe("L");
  });

  it.each([
    [{ isRepo: true, branch: "main", ahead: 0, behind: 0 }, "main", ""],
    [{ isRepo: true, branch: "", ahead: 2, behind: 0 }, "detached", "↑2"],
    [{ isRepo: true, branch: "dev", ahead: 1, behind: 3 }, "dev", "↑1 ↓3"],
  ])("git %o → %s %s", (git, branch, arrows) => {
    expect(gitChipParts(git)).toEqual({ branch, arrows });
  });

  it("names pull requests by their host", () => {
    expect(pullRequestChipText({ provider: "github", count: 3 })).toEqual({ label: "PR", count: "3" });
    expect(pullRequestChipText({ provider: "gitlab", count: null })).toEqual({ label: "MR", count: "–" });
  });

  it.each([
    [12.4, 88, "ok"],
    [70, 30, "warn"],
    [90.4, 10, "danger"],
    [130, 0, "danger"],
    [-5, 100, "ok"],
    [null, null, "ok"],
  ])("utilisation %s leaves %s (%s)", (u, left, level) => {
    expect(percentLeft({ utilization: u })).toBe(left);
    expect(usageLevel(left)).toBe(level);
  });

  it("labels windows and reset times", () => {
    expect([windowLabel(10080), windowLabel(300), windowLabel(90), windowLabel(null)]).toEqual(["7d", "5h", "90m", null]);
    expect([resetText(3 * 86_400_000 + 5), resetText(2 * 3_600_000 + 5 * 60_000), resetText(3_600_000), resetText(10)]).toEqual([
      "3d",
      "2h 5m",
      "1h",
      "1m",
    ]);
    expect(claudeChipText({ installed: true, primary: { utilization: 20 }, secondary: { utilization: 41 } })).toBe("80% 5h · 59% W");
    expect(claudeChipText({ installed: true, primary: { utilization: 20 } })).toBe("80% 5h · —% W");
    const now = 1_000_000;
    expect(
      codexChipText(
        {
          installed: true,
          primary: { utilization: 0, resetsAt: now + 30 * 60_000, windowMinutes: 300 },
          secondary: { utilization: 50, windowMinutes: 10080 },
        },
        now,
        t,
      ),
    ).toBe("100% 30m · 50% 7d");
    expect(codexChipText({ installed: true, primary: { utilization: 1 }, secondary: {} }, now, t)).toBe(
      "99% statusbar.codex.primary · —% statusbar.codex.secondary",
    );
  });
});

describe("status bar", () => {
  it("is not rendered in a browser with nothing to show, and is on the desktop", () => {
    expect(render({ root: "/w", isDesktop: false }).innerHTML).toBe("");
    rerender({ root: "/w", isDesktop: false, git: { isRepo: false } });
    expect(host!.innerHTML).toBe("");
    rerender({ root: "/w", isDesktop: true });
    expect(host!.querySelector("footer.orv-statusbar")).not.toBeNull();
  });

  it("renders the chips whose data and actions are given, in order", () => {
    const onOpenDecisions = vi.fn();
    const el = render({
      root: "/w",
      isDesktop: true,
      backgroundTasks: [{ key: "ontology", label: "Ontology extraction", done: 1, total: 4 }],
      decisions: [{ status: "pending" }, { status: "pending", report: "done" }, { status: "answered" }],
      onOpenDecisions,
      taskRunLogs: [{ status: "running" }, { status: "done" }],
      onOpenRunLog: () => {},
      git: { isRepo: true, branch: "main", dirty: true, ahead: 0, behind: 2, remote: "origin" },
      pullRequests: { provider: "gitlab", count: 4 },
      calendarCount: null,
      onOpenCalendar: () => {},
      reminderCount: 3,
      todoOpen: true,
      onToggleTodo: () => {},
      onToggleChat: () => {},
      systemStats: { data: { memUsedBytes: 7.5 * 1024 ** 3, memTotalBytes: 8 * 1024 ** 3, gpuUtilPercent: 71.6 }, showMemory: true, showGpu: true },
      claude: { installed: true, primary: { utilization: 75 }, secondary: { utilization: 10 }, runningSessions: 1 },
      codex: { installed: false, primary: { utilization: 10 } },
    });
    const chips = Array.from(el.querySelectorAll(".orv-statusbar__bg, .orv-statusbar__chip, .orv-statusbar__sys")).map((c) =>
      c.className.split(" ").find((n) => n !== "orv-statusbar__chip" && n.startsWith("orv-statusbar__")),
    );
    expect(chips).toEqual([
      "orv-statusbar__bg",
      "orv-statusbar__decisions",
      "orv-statusbar__running",
      "orv-statusbar__git",
      "orv-statusbar__pr",
      "orv-statusbar__calendar",
      "orv-statusbar__reminders",
      "orv-statusbar__chat",
      "orv-statusbar__sys",
      "orv-statusbar__usage",
    ]);
    expect(text(el.querySelector(".orv-statusbar__bg"))).toBe("Ontology extraction 1/4");
    expect(el.querySelector(".orv-statusbar__bg")!.getAttribute("title")).toBe(
      "Ontology extraction 1/4\n— Running in the background — you can keep working.",
    );
    expect(text(el.querySelector(".orv-statusbar__decisions"))).toBe("1 to answer");
    expect(text(el.querySelector(".orv-statusbar__running"))).toBe("1 running");
    // git without a tree view: shown, but not a button
    const git = el.querySelector(".orv-statusbar__git")!;
    expect(git.tagName).toBe("SPAN");
    expect(text(git)).toBe("main ↓2");
    expect(git.querySelector(".orv-statusbar__dirty")).not.toBeNull();
    expect(git.getAttribute("title")).toBe("origin — Git tree (commit graph)");
    expect(text(el.querySelector(".orv-statusbar__pr"))).toBe("MR 4");
    expect(text(el.querySelector(".orv-statusbar__calendar"))).toBe("Today –");
    expect(el.querySelector(".orv-statusbar__reminders")!.classList.contains("orv-statusbar__chip--active")).toBe(true);
    expect(el.querySelector(".orv-statusbar__sysItem--mem.orv-statusbar__sysItem--danger")?.textContent).toBe("94%");
    expect(el.querySelector(".orv-statusbar__sysItem--gpu.orv-statusbar__sysItem--warn")?.textContent).toBe("72%");
    expect(el.querySelector(".orv-statusbar__sys")!.getAttribute("title")).toBe("Memory 7.5 GB / 8.0 GB (94%)\nGPU 72%");
    const usage = el.querySelector(".orv-statusbar__usage--claude")!;
    expect(usage.classList.contains("orv-statusbar__usage--warn")).toBe(true);
    expect(text(usage)).toBe("Claude 25% 5h · 90% W");
    expect(usage.querySelector(".orv-statusbar__sessionDot")).not.toBeNull();
    act(() => (el.querySelector(".orv-statusbar__decisions") as HTMLButtonElement).click());
    expect(onOpenDecisions).toHaveBeenCalledTimes(1);
  });

  it("leaves out chips whose views are not there, and desktop-only chips in a browser", () => {
    const el = render({
      root: "/w",
      isDesktop: false,
      onToggleChat: () => {},
      decisions: [{ status: "pending" }],
      calendarCount: 2,
      onOpenCalendar: () => {},
      systemStats: { data: { memUsedBytes: 1, memTotalBytes: 2 }, showMemory: true, showGpu: true },
      backgroundTasks: [
        { key: "a", label: "A" },
        { key: "b", label: "B" },
      ],
    });
    expect(el.querySelector(".orv-statusbar__decisions")).toBeNull();
    expect(el.querySelector(".orv-statusbar__calendar")).toBeNull();
    expect(el.querySelector(".orv-statusbar__sys")).toBeNull();
    expect(text(el.querySelector(".orv-statusbar__bg"))).toBe("2 tasks running");
  });

  it("answers permission requests from its popover, which Escape closes", () => {
    const answer = vi.fn();
    const el = render({
      root: "/w",
      isDesktop: true,
      permissionRequests: [{ id: "r1", title: "Run tests", toolName: "Bash", detail: "npm test", cwd: "/w" }],
      onAnswerPermission: answer,
    });
    act(() => (el.querySelector(".orv-statusbar__permissions") as HTMLButtonElement).click());
    const pop = el.querySelector(".orv-permpop")!;
    expect(text(pop.querySelector(".orv-permpop__tool"))).toBe("wants to use Bash");
    expect(text(pop.querySelector(".orv-permpop__cwd"))).toBe("/w");
    act(() => (pop.querySelector(".orv-permpop__allow") as HTMLButtonElement).click());
    act(() => (pop.querySelector(".orv-permpop__deny") as HTMLButtonElement).click());
    expect(answer.mock.calls).toEqual([
      ["r1", "allow"],
      ["r1", "deny"],
    ]);
    act(() => void window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" })));
    expect(el.querySelector(".orv-permpop")).toBeNull();
  });

  it("shows the usage popover with its error, and opens the usage page in the system browser", async () => {
    const fake = installFakeShell();
    const now = 5_000_000;
    const el = render({
      root: "/w",
      isDesktop: true,
      now: () => now,
      codex: {
        installed: true,
        primary: { utilization: 95, resetsAt: now + 90 * 60_000 },
        plan: "pro",
        fetchedAt: now - 3 * 60_000,
        error: null,
        usageUrl: "https://usage.example/codex",
      },
      claude: { installed: true, runningSessions: 2, error: "tokenExpired" },
    });
    expect(text(el.querySelector(".orv-statusbar__usage--claude"))).toBe("Claude");
    act(() => (el.querySelector(".orv-statusbar__usage--claude") as HTMLButtonElement).click());
    expect(text(el.querySelector(".orv-cusage__error"))).toBe("Token expired — runs Claude Code to refresh automatically");
    act(() => (el.querySelector(".orv-statusbar__usage--codex") as HTMLButtonElement).click());
    const pop = el.querySelector(".orv-cusage")!;
    expect(text(pop.querySelector(".orv-cusage__account"))).toBe("Pro");
    expect(text(pop.querySelector(".orv-cusage__row"))).toBe("Primary 5% left");
    expect(text(pop.querySelector(".orv-cusage__reset"))).toBe("Resets in 1h 30m");
    expect(text(pop.querySelector(".orv-cusage__updated"))).toBe("Updated 3m ago");
    await act(async () => (pop.querySelector(".orv-cusage__link") as HTMLButtonElement).click());
    expect(fake.calls).toContainEqual({ cmd: "open_url", args: { url: "https://usage.example/codex" } });
  });
});

describe("terminal session refresh", () => {
  it("lists again after 1 s while an agent CLI is active, else after 10 s, and 10 s after a failure", async () => {
    vi.useFakeTimers();
    const answers: Array<unknown> = [
      [{ id: "a", pid: 7, agent: "claude", active: true, resumeSessionId: null }],
      // an active flag without an agent is no agent at work
      [{ id: "a", pid: 7, agent: null, active: true, resumeSessionId: null }],
      new Error("down"),
      [],
    ];
    const list = vi.fn(async () => {
      const a = answers.shift();
      if (a instanceof Error) throw a;
      return a;
    });
    const seen: unknown[] = [];
    const stop = startTerminalSessionRefresh((s) => seen.push(s), list);
    await vi.advanceTimersByTimeAsync(0);
    expect(list).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1_000);
    expect(list).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(9_999);
    expect(list).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(1);
    expect(list).toHaveBeenCalledTimes(3); // fails
    await vi.advanceTimersByTimeAsync(10_000);
    expect(list).toHaveBeenCalledTimes(4);
    expect(seen).toHaveLength(3);
    stop();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(list).toHaveBeenCalledTimes(4);
  });
});
