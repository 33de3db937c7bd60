import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import {
  type Schedule,
  addSkill,
  addWorkflow,
  nextRunAfter,
  provideHubAutomation,
  readSchedules,
  readSkills,
  scheduleStore,
  setWorkflowExportFiles,
} from "@/lib/agents";

import { reactRoot } from "@/components/testing";
import { SECTION_VIEWS } from "../AgentHub";
import { SkillsSection } from "../skills/SkillsSection";
import { ScheduledSection } from "./ScheduledSection";
import { localStamp } from "./scheduleText";

const ROOT = "/home/u/Notes";
const view = reactRoot();
const $ = <T extends Element = HTMLElement>(sel: string) => view.host.querySelector<T>(sel);
const button = (text: string) => [...view.host.querySelectorAll("button")].find((b) => b.textContent === text) as HTMLButtonElement | undefined;
const click = (el: Element | null | undefined) => act(() => void (el as HTMLElement).click());

function setValue(el: HTMLInputElement | HTMLSelectElement | HTMLTextAreaElement, value: string) {
  const proto =
    el instanceof HTMLSelectElement
      ? HTMLSelectElement.prototype
      : el instanceof HTMLTextAreaElement
        ? HTMLTextAreaElement.prototype
        : HTMLInputElement.prototype;
  act(() => {
    Object.getOwnPropertyDescriptor(proto, "value")!.set!.call(el, value);
    el.dispatchEvent(new Event(el instanceof HTMLSelectElement ? "change" : "input", { bubbles: true }));
  });
}

function schedule(id: string, over: Partial<Schedule>): Schedule {
  return {
    id,
    name: `Run ${id}`,
    prompt: "Write the digest",
    cadence: { kind: "interval", everyMinutes: 60 },
    enabled: true,
    createdAt: "2026-01-01T00:00:00.000Z",
    updatedAt: 1,
    ...over,
  };
}

const NOW = new Date(2026, 5, 10, 14, 7, 30).getTime();

beforeEach(() => {
  localStorage.clear();
  setWorkflowExportFiles(() => null);
  vi.useFakeTimers({ now: NOW, toFake: ["Date", "setInterval", "clearInterval"] });
});
afterEach(() => vi.useRealTimers());

describe("the schedule cards", () => {
  it("are the hub's Scheduled section", () => {
    expect(SECTION_VIEWS.scheduled).toBe(ScheduledSection);
    expect(SECTION_VIEWS.skill).toBe(SkillsSection);
  });

  it("show a stored next run while ahead, else the next from now; cadence texts; the last run or Not run yet", async () => {
    scheduleStore.write(ROOT, [
      schedule("past", {
        nextRunAt: NOW - 3 * 3_600_000,
        cadence: { kind: "interval", everyMinutes: 120 },
        lastRunAt: NOW - 7_200_000,
        lastStatus: "ok",
        autoApprove: true,
      }),
      schedule("ahead", { nextRunAt: NOW + 600_000, cadence: { kind: "weekly", days: [5, 1, 3], time: "09:00" } }),
      schedule("daily", {
        nextRunAt: NOW + 900_000,
        cadence: { kind: "daily", time: "07:30" },
        lastRunAt: NOW - 60_000,
        lastStatus: "error",
        lastError: "model is down",
      }),
      schedule("paused", { enabled: false, cadence: { kind: "interval", everyMinutes: 45 } }),
    ]);
    await view.render(<ScheduledSection root={ROOT} isDesktop={false} />);
    const card = (id: string) => $(`[data-schedule="${id}"]`)!;
    const past = card("past");
    expect(past.querySelector("[data-cadence]")!.textContent).toBe("every 2h");
    expect(past.querySelector("[data-next]")!.textContent).toBe(`Next: ${localStamp(nextRunAfter({ kind: "interval", everyMinutes: 120 }, NOW)!)}`);
    expect(past.querySelector("[data-last]")!.textContent).toBe(`Last: ${localStamp(NOW - 7_200_000)}ok`);
    expect(past.textContent).toContain("auto-approve");
    expect(card("ahead").querySelector("[data-cadence]")!.textContent).toBe("MWF at 09:00");
    expect(card("ahead").querySelector("[data-next]")!.textContent).toBe(`Next: ${localStamp(NOW + 600_000)}`);
    expect(card("ahead").querySelector("[data-last]")!.textContent).toBe("Last: Not run yet");
    expect(card("daily").querySelector("[data-cadence]")!.textContent).toBe("daily at 07:30");
    expect(card("daily").textContent).toContain("model is down");
    expect(card("paused").querySelector("[data-cadence]")!.textContent).toBe("every 45 min");
    expect(card("paused").querySelector("[data-next]")).toBeNull();
    expect(card("paused").closest("[data-group]")!.getAttribute("data-group")).toBe("off");
    expect(past.closest("[data-group]")!.getAttribute("data-group")).toBe("on");
    // the browser: the notice, no switch, no run now
    expect(view.host.textContent).toContain("Scheduled Workflow runs require the desktop app to be resident.");
    expect($("[data-autostart]")).toBeNull();
    expect($('[data-act="run-now"]')).toBeNull();
  });

  it("runs a schedule now on the desktop, its button disabled while it runs", async () => {
    scheduleStore.write(ROOT, [schedule("s1", {})]);
    let finish = () => {};
    const runScheduleNow = vi.fn(() => new Promise<boolean>((resolve) => (finish = () => resolve(true))));
    const undo = provideHubAutomation({ runScheduleNow, isScheduleRunning: () => false, createSkill: async () => null });
    try {
      await view.render(<ScheduledSection root={ROOT} isDesktop />);
      const run = $<HTMLButtonElement>('[data-act="run-now"]')!;
      expect(run.textContent).toBe("Run now");
      click(run);
      expect(runScheduleNow).toHaveBeenCalledWith(ROOT, "s1");
      expect($<HTMLButtonElement>('[data-act="run-now"]')!.disabled).toBe(true);
      click($('[data-act="run-now"]'));
      expect(runScheduleNow).toHaveBeenCalledTimes(1);
      await act(async () => finish());
      expect($<HTMLButtonElement>('[data-act="run-now"]')!.disabled).toBe(false);
    } finally {
      act(() => undo());
    }
  });
});

describe("the schedule form", () => {
  it("saves only with a name and a workflow or a prompt; cron shows valid or invalid; 120 minutes reads as 2 hours", async () => {
    const wf = addWorkflow(ROOT, { name: "Digest flow" })!;
    await view.render(<ScheduledSection root={ROOT} isDesktop={false} />);
    click(button("New schedule"));
    const form = $("form.orv-sched__form")!;
    const save = () => [...form.querySelectorAll("button")].find((b) => b.textContent === "Save")!;
    const name = form.querySelector<HTMLInputElement>('input[aria-label="Name (required)"]')!;
    const prompt = form.querySelector("textarea")!;
    const workflow = form.querySelector<HTMLSelectElement>('select[aria-label="Workflow"]')!;
    expect([...workflow.options].map((o) => o.textContent)).toEqual(["No Workflow (legacy direct prompt)", "Digest flow"]);
    // the interval's default: 60 minutes, shown as 1 hour
    expect(form.querySelector<HTMLInputElement>('input[aria-label="Every"]')!.value).toBe("1");
    expect(form.querySelector<HTMLSelectElement>('select[aria-label="Unit"]')!.value).toBe("hours");
    expect(save().disabled).toBe(true);
    setValue(name, "Nightly");
    expect(save().disabled).toBe(true); // no workflow and no prompt
    setValue(prompt, "   ");
    expect(save().disabled).toBe(true);
    setValue(workflow, wf.id);
    expect(save().disabled).toBe(false);
    setValue(workflow, "");
    setValue(prompt, "Summarise the day");
    expect(save().disabled).toBe(false);
    setValue(name, "  ");
    expect(save().disabled).toBe(true);
    setValue(name, "Nightly");

    click([...form.querySelectorAll("button")].find((b) => b.textContent === "Cron"));
    const cron = form.querySelector<HTMLInputElement>('input[aria-label="Cron"]')!;
    expect(cron.value).toBe("0 9 * * 1-5");
    expect(form.querySelector("[data-cron-check]")!.textContent).toBe("valid");
    setValue(cron, "60 * * * *");
    expect(form.querySelector("[data-cron-check]")!.textContent).toBe("invalid cron");
    expect(save().disabled).toBe(true);
    click([...form.querySelectorAll("button")].find((b) => b.textContent === "Weekly"));
    expect([...form.querySelectorAll("[data-day]")].filter((d) => d.getAttribute("aria-pressed") === "true").map((d) => d.textContent)).toEqual([
      "M",
      "T",
      "W",
      "T",
      "F",
    ]);
    click([...form.querySelectorAll("button")].find((b) => b.textContent === "Interval"));
    setValue(form.querySelector<HTMLInputElement>('input[aria-label="Every"]')!, "120");
    setValue(form.querySelector<HTMLSelectElement>('select[aria-label="Unit"]')!, "minutes");
    click(save());
    const [saved] = readSchedules(ROOT);
    expect(saved).toMatchObject({
      name: "Nightly",
      prompt: "Summarise the day",
      cadence: { kind: "interval", everyMinutes: 120 },
      enabled: true,
      nextRunAt: NOW + 7_200_000,
    });
    expect(saved.workflowId).toBeUndefined();
    expect($(`[data-schedule="${saved.id}"] [data-cadence]`)!.textContent).toBe("every 2h");

    // editing it again shows the 120 minutes as 2 hours
    click([...$(`[data-schedule="${saved.id}"]`)!.querySelectorAll("button")].find((b) => b.textContent === "Edit"));
    expect($<HTMLInputElement>('form.orv-sched__form input[aria-label="Every"]')!.value).toBe("2");
    expect($<HTMLSelectElement>('form.orv-sched__form select[aria-label="Unit"]')!.value).toBe("hours");
  });
});

describe("the skills", () => {
  it("adds, switches off and back on, and creates with AI through the automation", async () => {
    const createSkill = vi.fn(async (root: string, request: string) => {
      expect(request).toBe("turn meeting notes into action items");
      return addSkill(root, { name: "Action items", description: "after meetings" });
    });
    const undo = provideHubAutomation({ runScheduleNow: async () => true, isScheduleRunning: () => false, createSkill });
    try {
      await view.render(<SkillsSection root={ROOT} isDesktop={false} />);
      expect(view.host.textContent).toContain("No skills yet.");
      click(button("Add skill"));
      setValue($<HTMLInputElement>('input[aria-label="Name"]')!, "Weekly review");
      setValue($<HTMLInputElement>('input[aria-label="When to use"]')!, "on Fridays");
      click(button("Save"));
      expect(readSkills(ROOT)).toMatchObject([{ name: "Weekly review", description: "on Fridays", enabled: true }]);
      const id = readSkills(ROOT)[0].id;
      click([...$(`[data-skill="${id}"]`)!.querySelectorAll("button")].find((b) => b.textContent === "Disable"));
      expect(readSkills(ROOT)[0].enabled).toBe(false);
      expect($(`[data-skill="${id}"]`)!.closest("[data-group]")!.getAttribute("data-group")).toBe("off");

      click(button("Create with AI"));
      setValue($<HTMLTextAreaElement>('textarea[aria-label="What should the skill do?"]')!, "turn meeting notes into action items");
      await act(async () => void button("Generate")!.click());
      expect(createSkill).toHaveBeenCalledTimes(1);
      expect(readSkills(ROOT).map((s) => s.name)).toEqual(["Action items", "Weekly review"]);
      expect(button("Generate")).toBeUndefined();
    } finally {
      act(() => undo());
    }
  });
});
