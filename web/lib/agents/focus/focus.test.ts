// The focus agenda: scores at a moment, the ranking's dedupe, the 12-hour dismissal, a note's
// suggested action, the action prompt's answers, the plan's proposal and "Edit with AI".
import { beforeEach, describe, expect, it, vi } from "vitest";

import type { ChatRequest, ModelCallSettings } from "@/lib/ai";

import type { HubModel } from "../master";
import { readTasks } from "../tasks";
import { localDue, editReminderWithAi } from "./edit";
import { buildAgenda, rankItems, scoreEvent, scoreReminder, snippetAction, stickyBonus, type FocusItem } from "./model";
import { adoptPlan, OtherWorkspaceError, planProposal, readFocusPlan } from "./plan";
import { notifyAgenda, readActions, resetFocusNotified, runFocusAgenda } from "./run";
import { dismissFocusItem, readFocusState } from "./store";

const NOW = Date.parse("2026-03-10T10:00:00Z");
const H = 3_600_000;
const iso = (ms: number) => new Date(ms).toISOString();
const ws = { root: "/ws", name: "Work" };
const reminder = (title: string, dueIso?: string, priority?: number) => ({
  id: `r-${title}`,
  title,
  dueIso,
  priority,
  workspaceRoot: ws.root,
  workspaceName: ws.name,
});

function model(answer: string): HubModel & { requests: ChatRequest[] } {
  const requests: ChatRequest[] = [];
  return {
    requests,
    isDesktop: () => false,
    chatComplete: async (_s: ModelCallSettings, request: ChatRequest) => {
      requests.push(request);
      return { text: answer } as never;
    },
    runCliAgent: async () => ({ sessionId: "", errored: true }),
  } as never;
}
const API: ModelCallSettings = { provider: "openrouter", model: "m", apiKey: "k" } as ModelCallSettings;

beforeEach(() => {
  localStorage.clear();
  resetFocusNotified();
});

describe("scores", () => {
  it.each([
    ["due in 23 h, high priority", scoreReminder(reminder("a", iso(NOW + 23 * H), 1), NOW), 94, "due-today"],
    ["overdue, no priority", scoreReminder(reminder("b", iso(NOW - H)), NOW), 100, "overdue"],
    ["due in 2 days, medium", scoreReminder(reminder("c", iso(NOW + 48 * H), 5), NOW), 67, "due-soon"],
    ["due in a week, low", scoreReminder(reminder("d", iso(NOW + 168 * H), 9), NOW), 43, "due-later"],
    ["no due time, high", scoreReminder(reminder("e", undefined, 1), NOW), 57, "high-priority"],
    ["event started 20 minutes ago", scoreEvent({ title: "Standup", startIso: iso(NOW - H / 3) }, NOW), 88, "event-now"],
  ])("%s", (_name, item, score, reason) => {
    expect(item?.score).toBe(score);
    expect(item?.reasonKind).toBe(reason);
  });

  it.each([
    ["no due time, low priority", scoreReminder(reminder("f", undefined, 9), NOW)],
    ["unreadable due time", scoreReminder(reminder("g", "someday"), NOW)],
    ["event started 40 minutes ago", scoreEvent({ title: "Late", startIso: iso(NOW - (2 * H) / 3) }, NOW)],
    ["event in three days", scoreEvent({ title: "Far", startIso: iso(NOW + 72 * H) }, NOW)],
  ])("%s is no candidate", (_name, item) => expect(item).toBeNull());

  it("gives the sticky note's focus lines a bonus by match, priority and position", () => {
    const focus = [{ text: "budget review", priority: "high" }, { text: "other" }];
    expect(stickyBonus("Quarterly budget", focus)).toBe(20 + 10 + 4);
    expect(stickyBonus("the other thing", focus)).toBe(20 + 3);
    expect(stickyBonus("unrelated", focus)).toBe(0);
  });
});

describe("ranking and the agenda", () => {
  it("keeps one item per normalised title, the higher score, and counts before cutting", () => {
    const a = scoreReminder(reminder("Pay  Rent", iso(NOW - H)), NOW)!;
    const b = { ...scoreReminder(reminder("pay rent", iso(NOW + 2 * H)), NOW)!, id: "reminder:other" };
    const c = scoreReminder(reminder("Call", iso(NOW + 5 * H)), NOW)!;
    const { items, total } = rankItems([b, a, c], 1);
    expect(total).toBe(2);
    expect(items).toEqual([a]);
  });

  it("hides a dismissed item for 12 hours, then lets it return", async () => {
    const input = {
      workspaces: [ws],
      reminders: [reminder("Pay rent", iso(NOW - H))],
      events: [],
      notes: new Map(),
      settings: null,
      useLlm: false,
      manualLlm: false,
    };
    const first = await runFocusAgenda({ ...input, now: NOW });
    expect(first?.byWorkspace[0].items.map((i) => i.title)).toEqual(["Pay rent"]);
    dismissFocusItem("reminder:pay rent", NOW);
    expect(readFocusState().agenda?.byWorkspace).toEqual([]);
    expect((await runFocusAgenda({ ...input, now: NOW + 11 * H }))?.byWorkspace).toEqual([]);
    expect((await runFocusAgenda({ ...input, now: NOW + 13 * H }))?.byWorkspace[0].items).toHaveLength(1);
  });

  it("cuts to three per workspace and two events, and takes a note's checkbox as its action", async () => {
    const reminders = ["a", "b", "c", "d"].map((t, i) => reminder(t, iso(NOW + (i + 1) * H)));
    const events = ["x", "y", "z"].map((t, i) => ({ title: t, startIso: iso(NOW + (i + 2) * H) }));
    const agenda = await runFocusAgenda({
      workspaces: [ws],
      reminders,
      events,
      notes: new Map([[ws.root, [{ relPath: "plan.md", name: "plan", modifiedMs: NOW }]]]),
      settings: null,
      useLlm: false,
      manualLlm: false,
      now: NOW,
      snippet: async () => "intro\n- [x] done\n- [ ] Write **the** [draft](https://x.test/d) and `ship`\n",
    });
    expect(agenda?.byWorkspace[0].items.map((i) => i.title)).toEqual(["a", "b", "c"]);
    expect(agenda?.byWorkspace[0].totalCandidates).toBe(5);
    expect(agenda?.global.map((i) => i.title)).toEqual(["x", "y"]);
    expect(agenda?.totalCandidates).toBe(8);
    const built = buildAgenda(
      { workspaces: [ws], reminders: [], events: [], notes: new Map([[ws.root, [{ relPath: "plan.md", name: "plan", modifiedMs: NOW }]]]) },
      NOW,
    );
    expect(built.byWorkspace[0].items[0]).toMatchObject({ id: "note:/ws:plan.md", score: 24, reasonKind: "recent-note" });
  });
});

describe("a note's suggested action", () => {
  it.each([
    ["- [ ] Fix **bold** and [the link](https://a.test) now", "Fix bold and the link now"],
    ["1) [ ] numbered `code` item", "numbered code item"],
    ["text\nTODO: call [[Alice|alice]] back", "call alice back"],
    ["다음 단계: 초안 보내기", "초안 보내기"],
    ["- [x] all done\nplain", undefined],
  ])("%j", (text, action) => expect(snippetAction(text)).toBe(action));
});

describe("the model's parts", () => {
  const items: FocusItem[] = [
    { id: "reminder:a", title: "a", source: "reminder", reasonKind: "overdue", workspaceRoot: "/ws", workspaceName: "Work", score: 100 },
    { id: "note:/ws:b.md", title: "b", source: "note", reasonKind: "recent-note", workspaceRoot: "/ws", workspaceName: "Work", score: 24 },
  ];

  it("keeps the actions of given refs, the first per ref, at most 60 characters", () => {
    const answer =
      '```json\n[{"ref":"1","action":"Pay it"},{"ref":"1","action":"again"},{"ref":"9","action":"x"},{"ref":"2","action":"' +
      "가".repeat(80) +
      '"}]\n```';
    const out = readActions(answer, items);
    expect(out.get("reminder:a")).toBe("Pay it");
    expect([...(out.get("note:/ws:b.md") ?? "")]).toHaveLength(60);
    expect(out.size).toBe(2);
  });

  it("reads a plan: four candidates, three questions, a choice with too few choices becomes a text", () => {
    const plan = readFocusPlan(
      JSON.stringify({
        tasks: [1, 2, 3, 4, 5].map((n) => ({ title: `t${n}`, detail: "d", priority: "high" })),
        questions: [
          { question: "Which?", kind: "choice", choices: ["a"] },
          { question: "Pick", kind: "choice", choices: ["a", "b"] },
          { question: "q3" },
          { question: "q4" },
        ],
      }),
    );
    expect(plan.tasks.map((t) => t.title)).toEqual(["t1", "t2", "t3", "t4"]);
    expect(plan.questions.map((q) => q.kind)).toEqual(["text", "choice", "text"]);
  });

  it("makes the plan's proposal and adopts it in its own workspace only, replacing an earlier one", () => {
    const choice = {
      candidate: { title: "Draft the memo", detail: "from the note", priority: "medium" as const },
      answers: [{ question: "Tone?", answer: "formal" }],
      instruction: "keep it short",
    };
    const p = planProposal(items[1], choice);
    expect(p.sourceKey).toBe("focus:note:/ws:b.md");
    expect(p.detail).toBe("근거 노트: b · Work\n\nfrom the note\n\n## 사용자가 확인해준 사항\n- Tone? → formal\n\n## 추가 지시\nkeep it short");
    expect(() => adoptPlan("/other", items[1], choice, new Set())).toThrow(OtherWorkspaceError);
    const first = adoptPlan("/ws", items[1], choice, new Set());
    const second = adoptPlan("/ws", items[1], choice, new Set());
    expect(first?.origin).toBe("focus");
    expect(readTasks("/ws").filter((t) => t.sourceKey === p.sourceKey)).toHaveLength(1);
    expect(second?.id).not.toBe(first?.id);
  });

  it("posts one notification per change of the shown ids", async () => {
    const posted: string[] = [];
    window.Notification = class {
      static permission = "granted";
      constructor(title: string) {
        posted.push(title);
      }
    } as never;
    const agenda = {
      byWorkspace: [{ root: "/ws", name: "Work", items, totalCandidates: 2 }],
      global: [],
      globalTotalCandidates: 0,
      generatedAt: "",
      workspaceCount: 1,
      totalCandidates: 2,
    };
    const title = (n: number) => `Do now — ${n} items`;
    await notifyAgenda(agenda, title);
    await notifyAgenda(agenda, title);
    await notifyAgenda({ ...agenda, byWorkspace: [{ ...agenda.byWorkspace[0], items: [items[0]] }] }, title);
    expect(posted).toEqual(["Do now — 2 items", "Do now — 1 items"]);
  });
});

describe("Edit with AI", () => {
  const item: FocusItem = {
    id: "reminder:a",
    title: "a",
    source: "reminder",
    reasonKind: "overdue",
    workspaceRoot: "/ws",
    workspaceName: "Work",
    score: 100,
    sourceId: "r1",
    dueIso: "2026-03-09T09:00:00Z",
  };

  it("reads a day without a time as 18:00 local, and an empty text as removal", () => {
    const due = localDue("2026-03-11");
    expect(new Date(due!).getHours()).toBe(18);
    expect(localDue("")).toBe("");
    expect(localDue("soon")).toBeNull();
  });

  it("changes the reminder's due time and patches nothing without a change", async () => {
    const update = vi.fn(async () => undefined);
    const out = await editReminderWithAi(API, item, "push to tomorrow 3pm", {
      update,
      model: model('{"due":"2026-03-11T15:00","summary":"Moved to 15:00"}'),
    });
    expect(out).toEqual({ kind: "applied", summary: "Moved to 15:00" });
    expect(update).toHaveBeenCalledWith("r1", { dueIso: localDue("2026-03-11T15:00") });
    expect(await editReminderWithAi(API, item, "nothing", { update, model: model('{"summary":"-"}') })).toEqual({ kind: "nothing" });
    expect(await editReminderWithAi({ ...API, provider: "claude-cli" } as ModelCallSettings, item, "x", { update })).toEqual({ kind: "no-ai" });
  });
});
