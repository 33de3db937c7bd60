// The plan dialog over an outside request: the first plan loads, a candidate is picked and a
// question answered, "Run" hands the choice back and closes; a refusal keeps "Run" off, and a
// failed run shows its message.
import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";

import { closePlanDialog, openPlanDialog, type FocusPlan, type PlanChoice } from "@/lib/agents";

import { reactRoot } from "@/components/testing";
import { PlanDialog } from "./PlanDialog";

const view = reactRoot();
const $ = (sel: string) => document.querySelector<HTMLElement>(sel);
const button = (label: string) =>
  [...document.querySelectorAll<HTMLButtonElement>("[data-testid=plan-dialog] button")].find((b) => b.textContent?.trim() === label)!;
const click = (el: Element | null) => act(() => void (el as HTMLElement).click());
const settle = () => act(async () => void (await new Promise((r) => setTimeout(r, 0))));

const PLAN: FocusPlan = {
  tasks: [
    { title: "Draft the memo", detail: "from the note", priority: "high" },
    { title: "Email the team", detail: "", priority: "low" },
  ],
  questions: [{ question: "Tone?", kind: "choice", choices: ["formal", "casual"] }],
};

afterEach(() => act(() => closePlanDialog()));

describe("the plan dialog", () => {
  it("runs the picked candidate with the answers and the instruction, then closes", async () => {
    const run = vi.fn(async (_c: PlanChoice) => null);
    const load = vi.fn(async () => PLAN);
    await view.render(<PlanDialog />);
    act(() => openPlanDialog({ title: "Review plan", basis: "Quarterly memo", load, run }));
    await settle();
    expect($("[data-testid=plan-dialog]")?.getAttribute("aria-label")).toBe("Review plan");
    expect(load).toHaveBeenCalledTimes(1);
    click(document.querySelectorAll<HTMLInputElement>("input[type=radio]")[1]);
    click(button("casual"));
    const box = $("textarea") as HTMLTextAreaElement;
    act(() => {
      Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!.call(box, "keep it short");
      box.dispatchEvent(new Event("input", { bubbles: true }));
    });
    click(button("Run"));
    await settle();
    expect(run).toHaveBeenCalledWith({ candidate: PLAN.tasks[1], answers: [{ question: "Tone?", answer: "casual" }], instruction: "keep it short" });
    expect($("[data-testid=plan-dialog]")).toBeNull();
  });

  it("keeps Run off with a refusal and shows a failed run's message", async () => {
    await view.render(<PlanDialog />);
    act(() => openPlanDialog({ basis: "x", initial: PLAN, load: async () => PLAN, refusal: () => "focus.plan.cannotRun", run: async () => null }));
    await settle();
    expect($("[data-testid=plan-dialog]")?.textContent).toContain("Running needs the desktop app with a CLI agent provider set up.");
    expect(button("Run").disabled).toBe(true);
    act(() =>
      openPlanDialog({
        basis: "y",
        initial: { tasks: [], questions: [] },
        load: async () => ({ tasks: [], questions: [] }),
        run: async () => "focus.plan.otherWorkspace",
      }),
    );
    await settle();
    expect($("[data-testid=plan-dialog]")?.textContent).toContain("Couldn't find a task to suggest");
    expect(button("Run").disabled).toBe(true);
  });
});
