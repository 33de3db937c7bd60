// The plan review: moves renumber `order`, "Apply plan" waits for a titled task, and applying
// hands the edited draft to the orchestrator.
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { addGoal, type GoalHub, type PlanDraft, provideGoalHub, readDraft, setDraft, setDraftBusy } from "@/lib/agents";

import { reactRoot } from "@/components/testing";
import { GoalsSection } from "./GoalsSection";
import { PlanReview } from "./PlanReview";

const ROOT = "/home/u/Notes";
const view = reactRoot();
const $ = (sel: string) => view.host.querySelector<HTMLElement>(sel);
const $$ = (sel: string) => [...view.host.querySelectorAll<HTMLElement>(sel)];
const click = (el: Element | null) => act(() => void (el as HTMLElement).click());

function draft(titles: string[]): PlanDraft {
  return {
    goalId: "g1",
    goalTitle: "Launch",
    goalDetail: "",
    tasks: titles.map((title, i) => ({ id: `d${i}`, title, detail: "", agentName: "", aiProfileId: "", tags: [], order: 10 + i, workflowName: "", workflowDiagram: "" })),
    questions: [{ id: "q1", question: "Audience?", kind: "free", choices: [], answer: "" }],
  };
}

const applied: PlanDraft[] = [];
beforeEach(() => {
  localStorage.clear();
  applied.length = 0;
  provideGoalHub({ applyDraft: (root: string) => (applied.push(readDraft(root)!), 1), discardDraft: (root: string) => setDraft(root, null), subscribe: () => () => undefined } as unknown as GoalHub);
});
afterEach(() => {
  setDraft(ROOT, null);
  provideGoalHub(null);
});

describe("the Goals section with the goal runs", () => {
  it("hands the add box's description to the planner, shows it generating, and offers Run goal, then Stop", async () => {
    const busy = new Set<string>();
    const listeners = new Set<() => void>();
    const hub = {
      createGoal: vi.fn(async () => null),
      runGoal: vi.fn(async (_root: string, id: string) => {
        busy.add(id);
        listeners.forEach((l) => l());
      }),
      stop: vi.fn((_root: string, id: string) => {
        busy.delete(id);
        listeners.forEach((l) => l());
      }),
      busy: (id: string) => (busy.has(id) ? "running" : null),
      subscribe: (l: () => void) => (listeners.add(l), () => listeners.delete(l)),
    } as unknown as GoalHub;
    provideGoalHub(hub);
    const goalId = addGoal(ROOT, "Active goal")!;
    await view.render(<GoalsSection root={ROOT} isDesktop={true} />);
    const box = $("textarea") as HTMLTextAreaElement;
    await act(async () => {
      Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!.call(box, "Ship the docs\nby Friday");
      box.dispatchEvent(new Event("input", { bubbles: true }));
    });
    await click($("[data-act=add-goal]"));
    expect(hub.createGoal).toHaveBeenCalledWith(ROOT, "Ship the docs\nby Friday");
    act(() => setDraftBusy(ROOT, true));
    expect($("[data-act=add-goal]")!.textContent).toBe("Generating…");
    act(() => setDraftBusy(ROOT, false));
    await click($(`[data-goal="${goalId}"] [data-act=run]`));
    expect(hub.runGoal).toHaveBeenCalledWith(ROOT, goalId);
    expect($(`[data-goal="${goalId}"] [data-act=run]`)).toBeNull();
    await click($(`[data-goal="${goalId}"] [data-act=stop]`));
    expect(hub.stop).toHaveBeenCalledWith(ROOT, goalId);
    expect($(`[data-goal="${goalId}"] [data-act=run]`)).not.toBeNull();
  });
});

describe("the plan review", () => {
  it("renumbers the orders on a move and applies the edited draft", async () => {
    setDraft(ROOT, draft(["first", "second", "third"]));
    await view.render(<PlanReview root={ROOT} />);
    const rows = () => $$("[data-draft-task]").map((r) => [r.querySelector("input")!.value, r.dataset.order]);
    expect(rows()).toEqual([["first", "10"], ["second", "11"], ["third", "12"]]);
    expect($$("[data-act=up]")[0].hasAttribute("disabled")).toBe(true);
    await click($$("[data-act=down]")[0]);
    expect(rows()).toEqual([["second", "1"], ["first", "2"], ["third", "3"]]);
    await click($$("[data-act=up]")[2]);
    expect(rows()).toEqual([["second", "1"], ["third", "2"], ["first", "3"]]);
    await click($("[data-act=add-task]"));
    expect(rows()[3]).toEqual(["", "4"]);
    await click($("[data-act=apply]"));
    expect(applied[0].tasks.map((t) => [t.title, t.order])).toEqual([["second", 1], ["third", 2], ["first", 3], ["", 4]]);
  });

  it("keeps \"Apply plan\" disabled until a task has a title, and discards", async () => {
    setDraft(ROOT, draft(["  "]));
    await view.render(<PlanReview root={ROOT} />);
    expect($("[data-act=apply]")!.hasAttribute("disabled")).toBe(true);
    const input = $("[data-draft-task] input") as HTMLInputElement;
    await act(async () => {
      const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
      set.call(input, "Write copy");
      input.dispatchEvent(new Event("input", { bubbles: true }));
    });
    expect($("[data-act=apply]")!.hasAttribute("disabled")).toBe(false);
    await click($("[data-act=discard]"));
    expect(readDraft(ROOT)).toBeNull();
    expect($("[data-act=apply]")).toBeNull();
  });
});
