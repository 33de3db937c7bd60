import { act, type ReactNode, useEffect } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import {
  type AgentTask,
  type HubChatProps,
  type TaskRunner,
  addDecisions,
  addGoal,
  decisionStore,
  hubChatKey,
  provideHubChat,
  provideHubInbox,
  provideTaskRunner,
  readDecisions,
  readGoals,
  readTasks,
  taskStore,
} from "@/lib/agents";
import { activityEntries, recallView, registerActivityEntry, resetViewMemory } from "@/lib/workspace";

import { reactRoot } from "@/components/testing";
import { AgentHub } from "./AgentHub";
import { AgentHubHost } from "./AgentHubHost";
import { contributeAgents } from "./contribute";
import { closeHub, followRoot, hubState, openHub, resetHubState, showSection } from "./hubState";
import { dayCounts } from "./sections/DashboardSection";

const ROOT = "/home/u/Notes";
const view = reactRoot();
const $ = (sel: string) => view.host.querySelector<HTMLElement>(sel);
const $$ = (sel: string) => [...view.host.querySelectorAll<HTMLElement>(sel)];
const click = (el: Element | null) => act(() => void (el as HTMLElement).click());
const undo: Array<() => void> = [];

function task(id: string, over: Partial<AgentTask> = {}): AgentTask {
  return { id, title: `Task ${id}`, detail: "", status: "todo", tags: [], createdAt: "2026-01-01T00:00:00.000Z", updatedAt: 1, ...over };
}

function fakeRunner(running: string[], refusal: string | null = null): TaskRunner {
  const set: ReadonlySet<string> = new Set(running);
  return { running: () => set, subscribe: () => () => {}, refusal: () => refusal, run: vi.fn(async () => {}) };
}

/** A chat column that records what it was given and how often it mounted. */
function fakeChat() {
  const seen: HubChatProps[] = [];
  let mounts = 0;
  function Chat(props: HubChatProps) {
    seen.push(props);
    useEffect(() => void mounts++, []);
    return <div data-chat={hubChatKey(props.root)} />;
  }
  undo.push(provideHubChat(Chat));
  return { seen, mounts: () => mounts, last: () => seen[seen.length - 1] };
}

async function show(node: ReactNode) {
  await view.render(node);
}

beforeEach(() => {
  localStorage.clear();
  resetHubState();
  resetViewMemory();
  followRoot(ROOT);
  Object.defineProperty(window, "innerWidth", { configurable: true, value: 1400 });
});
afterEach(() => {
  act(() => {
    undo.splice(0).forEach((u) => u());
    provideTaskRunner(null);
  });
});

describe("the hub's shell", () => {
  it("shows a task running in this window under In progress whatever its stored status, and its run button by the runner", async () => {
    taskStore.write(ROOT, [task("t1"), task("t2", { status: "done" })]);
    openHub("task");
    await show(<AgentHub root={ROOT} isDesktop />);
    // without a runner (the browser) there is no run button
    expect($$('[data-act="run"]')).toEqual([]);
    expect($('[data-column="todo"] [data-task="t1"]')).not.toBeNull();

    await act(async () => provideTaskRunner(fakeRunner(["t1"])));
    expect($('[data-column="doing"] [data-task="t1"]')).not.toBeNull();
    expect($('[data-column="todo"] [data-task="t1"]')).toBeNull();
    expect(readTasks(ROOT)[0].status).toBe("todo");
    const running = $('[data-task="t1"] [data-act="run"]') as HTMLButtonElement;
    expect([running.textContent, running.disabled]).toEqual(["Running…", true]);

    await act(async () => provideTaskRunner(fakeRunner([], "A CLI profile is needed")));
    const refused = $('[data-task="t1"] [data-act="run"]') as HTMLButtonElement;
    expect([refused.textContent, refused.disabled, refused.title]).toEqual(["Run in background", true, "A CLI profile is needed"]);
  });

  it("keeps one chat session across sections and gives it the section's context; closing resets the section", async () => {
    const chat = fakeChat();
    addGoal(ROOT, "Ship the docs");
    openHub();
    await show(<AgentHub root={ROOT} isDesktop={false} />);
    expect(hubState().section).toBe("advising");
    expect(hubChatKey(chat.last().root)).toBe(`${ROOT}::agents`);
    expect(chat.last().agentContext).toEqual({ section: "advising", label: "AI Advising", summary: "No pending AI advice." });

    await click($('.orv-hub__navitem[data-section="goal"]'));
    await click($('.orv-hub__navitem[data-section="org"]'));
    await click($('.orv-hub__navitem[data-section="goal"]'));
    expect(chat.mounts()).toBe(1);
    expect(chat.last().agentContext.section).toBe("goal");
    expect(chat.last().agentContext.summary).toMatch(/^Goals \(1\):\n- \[[^\]]+\] Ship the docs \(active\)$/);
    expect(recallView(ROOT)).toMatchObject({ agents: true, agentSection: "goal" });

    await click([...view.host.querySelectorAll("button")].find((b) => b.textContent === "Close")!);
    expect(hubState()).toMatchObject({ open: false, section: "advising" });
    expect(recallView(ROOT)).toMatchObject({ agents: false, agentSection: "advising" });
  });

  it("sums up at most 40 tasks for the chat, then how many more", async () => {
    const chat = fakeChat();
    taskStore.write(ROOT, Array.from({ length: 41 }, (_, i) => task(`t${i}`, { agentName: i === 0 ? "Mina" : undefined, aiProfileId: i === 0 ? "fast" : undefined })));
    openHub("task");
    await show(<AgentHub root={ROOT} isDesktop={false} />);
    const lines = chat.last().agentContext.summary.split("\n");
    expect(lines.length).toBe(42);
    expect(lines[0]).toBe("Tasks (41):");
    expect(lines[1]).toBe("- [t0] Task t0 (todo), @Mina, AI=fast");
    expect(lines[41]).toBe("… and 1 more");
  });

  it("hides the chat column by default up to 1,180 pixels; the toggle shows it", async () => {
    fakeChat();
    Object.defineProperty(window, "innerWidth", { configurable: true, value: 1180 });
    openHub();
    await show(<AgentHub root={ROOT} isDesktop={false} />);
    expect($(".orv-hub__chat")).toBeNull();
    await click([...view.host.querySelectorAll("button")].find((b) => b.textContent === "Show AI chat")!);
    expect($(".orv-hub__chat [data-chat]")).not.toBeNull();
  });

  it("shows 99+ for 120 pending suggestions, in the navigation and on the rail with the open tasks", async () => {
    const listeners = new Set<() => void>();
    undo.push(provideHubInbox({ Panel: () => <p data-inbox-panel="yes" />, pendingCount: () => 120, subscribe: (_r, l) => (listeners.add(l), () => listeners.delete(l)) }));
    openHub();
    await show(<AgentHub root={ROOT} isDesktop={false} />);
    expect($('.orv-hub__navitem[data-section="advising"] .orv-hub__badge')?.textContent).toBe("99+");
    expect($('[data-stage="advice"] .orv-hub__stage-count')?.textContent).toBe("99+");
    expect($("[data-inbox-panel]")).not.toBeNull();
  });
});

describe("the rail entry and the body panel", () => {
  it("registers agents only while getting started's button is absent", () => {
    undo.push(contributeAgents());
    expect(activityEntries.get("agents")).toBeDefined();
    const off = registerActivityEntry({ id: "onboarding", group: "top", labelKey: "onboarding.reopen", Icon: () => null, run: () => {} });
    expect(activityEntries.get("agents")).toBeUndefined();
    off();
    expect(activityEntries.get("agents")).toBeDefined();
  });

  it("closes the hub on another rail button, but not on contacts or mail", async () => {
    openHub("goal");
    await show(
      <>
        <nav className="orv-activitybar">
          <button data-rail="contacts" />
          <button data-rail="graph" />
        </nav>
        <AgentHubHost root={ROOT} isDesktop={false} />
      </>,
    );
    expect($(".orv-hub")).not.toBeNull();
    await click($('[data-rail="contacts"]'));
    expect(hubState().open).toBe(true);
    await click($('[data-rail="graph"]'));
    expect(hubState()).toMatchObject({ open: false, section: "advising" });
    expect($(".orv-hub")).toBeNull();
  });

  it("keeps the open state and section per workspace", () => {
    openHub("log");
    followRoot("/other");
    expect(hubState()).toMatchObject({ open: false, section: "advising" });
    showSection("org");
    closeHub();
    followRoot(ROOT);
    expect(hubState()).toMatchObject({ open: true, section: "log" });
  });
});

describe("the task table", () => {
  it("sorts created and modified newest first at the first click, title and status ascending", async () => {
    taskStore.write(ROOT, [
      task("a", { title: "Beta", createdAt: "2026-01-02T00:00:00.000Z", updatedAt: 30, status: "done" }),
      task("b", { title: "gamma", createdAt: "2026-01-03T00:00:00.000Z", updatedAt: 10 }),
      task("c", { title: "alpha", createdAt: "2026-01-01T00:00:00.000Z", updatedAt: 20, status: "doing" }),
    ]);
    openHub("task");
    await show(<AgentHub root={ROOT} isDesktop={false} />);
    await click([...view.host.querySelectorAll("button")].find((b) => b.textContent === "Table")!);
    const order = () => $$("tbody tr").map((r) => r.dataset.task).join("");
    expect(order()).toBe("bac");
    const sort = (key: string) => click($(`[data-sort="${key}"]`));
    await sort("title");
    expect(order()).toBe("cab");
    await sort("title");
    expect(order()).toBe("bac");
    await sort("updated");
    expect(order()).toBe("acb");
    await sort("updated");
    expect(order()).toBe("bca");
    await sort("status");
    expect(order()).toBe("bca");
    await sort("created");
    expect(order()).toBe("bac");
  });

  it("deletes the tasks of a status after the confirmation", async () => {
    taskStore.write(ROOT, [task("a", { status: "done" }), task("b"), task("c", { status: "done" })]);
    openHub("task");
    await show(<AgentHub root={ROOT} isDesktop={false} />);
    const confirm = vi.spyOn(window, "confirm").mockReturnValueOnce(false).mockReturnValueOnce(true);
    const select = $('select[aria-label="Delete tasks"]') as HTMLSelectElement;
    const choose = (value: string) =>
      act(() => {
        select.value = value;
        select.dispatchEvent(new Event("change", { bubbles: true }));
      });
    await choose("done");
    expect(readTasks(ROOT).length).toBe(3);
    await choose("done");
    expect(confirm).toHaveBeenLastCalledWith("Delete 2 tasks in Done? Running processes will not be stopped.");
    expect(readTasks(ROOT).map((t) => t.id)).toEqual(["b"]);
    confirm.mockRestore();
  });
});

describe("the log", () => {
  it("answers a free question on Ctrl+Enter, and Delete all archives the goals that waited", async () => {
    const goal = addGoal(ROOT, "Launch")!;
    addDecisions(ROOT, [
      { question: "Which day?", goalId: goal },
      { question: "Which colour?", choices: ["Red", "Blue"] },
    ]);
    openHub("log");
    await show(<AgentHub root={ROOT} isDesktop={false} />);
    expect($('[aria-label="Needs your answer"]')).not.toBeNull();
    const free = $$("[data-decision]").find((d) => d.textContent?.includes("Which day?"))!;
    const field = free.querySelector("textarea")!;
    await act(() => {
      const set = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!;
      set.call(field, "Friday");
      field.dispatchEvent(new Event("input", { bubbles: true }));
    });
    await act(() => void field.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", ctrlKey: true, bubbles: true })));
    expect(readDecisions(ROOT).find((d) => d.question === "Which day?")).toMatchObject({ status: "answered", answer: "Friday" });

    // a pending question of the goal again, then everything cleared
    act(() => void addDecisions(ROOT, [{ question: "Which venue?", goalId: goal }]));
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(true);
    await click([...view.host.querySelectorAll("button")].find((b) => b.textContent === "Delete all")!);
    expect(confirm.mock.calls[0][0]).toContain("moved to the archive");
    expect(decisionStore.read(ROOT)).toEqual([]);
    expect(readGoals(ROOT).find((g) => g.id === goal)?.status).toBe("archived");
    expect($('[aria-label="Needs your answer"]')).toBeNull();
    confirm.mockRestore();
  });
});

describe("the dashboard's trend", () => {
  it("gives 14 local days across a daylight-saving change, each entry on its own day", () => {
    const tz = process.env.TZ;
    process.env.TZ = "Europe/Berlin";
    try {
      const now = new Date(2026, 2, 31, 12);
      const days = dayCounts(
        [new Date(2026, 2, 29, 0, 30).toISOString(), new Date(2026, 2, 29, 23, 30).toISOString(), new Date(2026, 2, 18, 0, 10).toISOString(), new Date(2026, 2, 17, 23, 50).toISOString(), "bad"],
        now,
      );
      expect(days.map((d) => d.label)).toEqual(["3/18", "3/19", "3/20", "3/21", "3/22", "3/23", "3/24", "3/25", "3/26", "3/27", "3/28", "3/29", "3/30", "3/31"]);
      expect(days.map((d) => d.count)).toEqual([1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0]);
    } finally {
      process.env.TZ = tz;
    }
  });
});

describe("organization and dashboard", () => {
  it("adds a suggested agent to the team or excludes it, and counts the figures", async () => {
    const { addProposedMembers, readTeam } = await import("@/lib/agents");
    addProposedMembers(ROOT, [
      { name: "Mina", role: "Writer" },
      { name: "Jun", role: "Editor" },
    ]);
    addGoal(ROOT, "Launch");
    taskStore.write(ROOT, [task("a"), task("b", { status: "doing" }), task("c", { status: "done" })]);
    openHub("org");
    await show(<AgentHub root={ROOT} isDesktop={false} />);
    expect($('[data-group="suggested"] .orv-hub__grouphead')?.textContent).toBe("Suggested agents · 2");
    const card = (name: string) => $$("[data-member]").find((c) => c.textContent?.includes(name))!;
    const press = (el: HTMLElement, label: string) => click([...el.querySelectorAll("button")].find((b) => b.textContent === label)!);
    await press(card("Mina"), "Add to team");
    await press(card("Jun"), "Exclude");
    expect(readTeam(ROOT).map((m) => [m.name, m.proposedByAgent ?? false])).toEqual([["Mina", false]]);
    expect($('[data-group="suggested"]')).toBeNull();

    await click($('.orv-hub__navitem[data-section="dashboard"]'));
    const figure = (label: string) => $(`[role="group"][aria-label="${label}"]`)?.textContent;
    expect(figure("Agents")).toBe("Agents2Members 1");
    expect(figure("Active goals")).toBe("Active goals1Done 0");
    expect(figure("Active tasks")).toBe("Active tasks1To do 1 · Done 1");
    expect($$(".orv-hub__trendbar").length).toBe(14);
  });
});

describe("the AI run log", () => {
  it("filters by status and search, keeps the newest, deletes the older ones and shows the size cap", async () => {
    const { recordRun, readRuns } = await import("@/lib/agents");
    const day = 86_400_000;
    const now = Date.now();
    recordRun(ROOT, { kind: "ontology", status: "ok", title: "Indexed notes", at: new Date(now - 10 * day).toISOString() });
    recordRun(ROOT, { kind: "chat", status: "error", title: "Answered a question", error: "timeout", at: new Date(now - 5 * day).toISOString() });
    recordRun(ROOT, { kind: "task-run", status: "ok", title: "Ran a task", taskId: "t1", durationMs: 65_000, at: new Date(now - day / 2).toISOString() });
    recordRun(ROOT, { kind: "daily-note", status: "ok", title: "Daily note", durationMs: 1500, at: new Date(now - day / 4).toISOString() });
    openHub("log");
    await show(<AgentHub root={ROOT} isDesktop={false} />);
    const shown = () => $$("[data-run]").map((r) => r.querySelector("strong")?.textContent);
    expect(shown()).toEqual(["Daily note", "Ran a task", "Answered a question", "Indexed notes"]);
    expect($$("[data-run] .orv-hub__chip")[0].textContent).toBe("Daily note");
    const change = (el: HTMLInputElement | HTMLSelectElement, value: string) =>
      act(() => {
        const proto = el instanceof HTMLSelectElement ? HTMLSelectElement.prototype : HTMLInputElement.prototype;
        Object.getOwnPropertyDescriptor(proto, "value")!.set!.call(el, value);
        el.dispatchEvent(new Event(el instanceof HTMLSelectElement ? "change" : "input", { bubbles: true }));
      });
    const statusFilter = $('select[aria-label="Status"]') as HTMLSelectElement;
    await change(statusFilter, "error");
    expect(shown()).toEqual(["Answered a question"]);
    await change(statusFilter, "");
    await change($('input[type="search"]') as HTMLInputElement, "ontology extraction");
    expect(shown()).toEqual(["Indexed notes"]);
    await change($('input[type="search"]') as HTMLInputElement, "");
    expect($("[data-budget]")?.dataset.budget).toBe(String(2 * 1_048_576));

    await change($('input[aria-label="Delete older than"]') as HTMLInputElement, "7");
    await click([...view.host.querySelectorAll("button")].find((b) => b.textContent === "Over 7 days")!);
    expect(readRuns(ROOT).map((r) => r.title)).toEqual(["Daily note", "Ran a task", "Answered a question"]);
    await change($('input[aria-label="Keep newest"]') as HTMLInputElement, "2");
    await click([...view.host.querySelectorAll("button")].find((b) => b.textContent === "Newest 2")!);
    expect(readRuns(ROOT).map((r) => r.title)).toEqual(["Daily note", "Ran a task"]);
    expect($('[data-run] ~ [data-run]')?.textContent).toContain("View run log");
  });
});
