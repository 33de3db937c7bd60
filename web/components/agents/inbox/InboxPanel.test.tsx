import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import {
  activityKey,
  inboxKey,
  memoryKey,
  provideInboxActionRunner,
  provideInboxDiagramView,
  provideMemoryContextSetting,
  readActivities,
  readInbox,
  readMemory,
  suppressedToday,
  type InboxActionRunner,
} from "@/lib/agents";
import { agentSettings, memoryContextSetting, readSettingsSlice } from "@/lib/settings";

import { InboxPanel } from "./InboxPanel";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const ROOT = "/home/u/ws";
let root: Root | null = null;
const offs: Array<() => void> = [];

const card = (i: number, extra: Record<string, unknown> = {}) => ({
  id: `master:llm:${i}`,
  kind: "general",
  title: `Card ${i}`,
  detail: `Detail ${i}`,
  priority: 200 - i,
  status: "seen",
  action: { type: "create-daily" },
  createdAt: new Date(Date.UTC(2026, 0, 1, 0, i)).toISOString(),
  ...extra,
});

const seedInbox = (suggestions: unknown[], lastRunAt: string | null = null) =>
  localStorage.setItem(inboxKey(ROOT), JSON.stringify({ suggestions, lastRunAt }));

beforeEach(() => {
  offs.push(provideInboxDiagramView(({ code }) => <pre data-testid="mermaid">{code}</pre>));
});

afterEach(() => {
  act(() => root?.unmount());
  root = null;
  offs.splice(0).forEach((off) => off());
  document.body.innerHTML = "";
  localStorage.clear();
});

function mount(props: Partial<React.ComponentProps<typeof InboxPanel>> = {}) {
  const host = document.body.appendChild(document.createElement("div"));
  act(() => {
    root = createRoot(host);
    root.render(<InboxPanel root={ROOT} {...props} />);
  });
}

const $ = (sel: string, from: ParentNode = document) => from.querySelector<HTMLElement>(sel);
const $$ = (sel: string, from: ParentNode = document) => [...from.querySelectorAll<HTMLElement>(sel)];
const button = (text: string, from: ParentNode = document) => {
  const found = $$("button", from).find((b) => b.textContent?.trim() === text);
  if (!found) throw new Error(`no button "${text}"`);
  return found;
};
const tab = (name: string) => $$('[role="tab"]').find((b) => b.textContent?.startsWith(name))!;
const cardOf = (id: string) => $(`[data-testid="inbox-card"][data-id="${id}"]`)!;
const click = async (el: HTMLElement) => {
  await act(async () => {
    el.click();
  });
};

describe("the inbox panel", () => {
  it("shows 120 pending suggestions as the stored 100 cards with the capped count, and marks new ones seen while keeping their dot", () => {
    seedInbox(
      Array.from({ length: 120 }, (_, i) => card(i, { status: i < 3 ? "new" : "seen" })),
      new Date().toISOString(),
    );
    mount();
    expect($("h3")!.textContent).toBe("Inbox");
    expect(tab("Suggestions").textContent).toBe("Suggestions 99+");
    expect($$('[data-testid="inbox-card"]')).toHaveLength(100);
    expect($('[data-testid="inbox-last-run"]')!.textContent).toBe("Analyzed just now");
    // opening marked them seen; the three that were new keep their dot
    expect(readInbox(ROOT).suggestions.filter((s) => s.status === "new")).toEqual([]);
    expect($$(".orv-inbox__dot")).toHaveLength(3);
    expect($(".orv-inbox__dot", cardOf("master:llm:0"))).not.toBeNull();
    expect($(".orv-inbox__dot", cardOf("master:llm:5"))).toBeNull();
  });

  it("is titled AI Advising inside the hub and says when nothing is pending", () => {
    mount({ embedded: true });
    expect($("h3")!.textContent).toBe("AI Advising");
    expect(tab("Suggestions").textContent).toBe("Suggestions 0");
    expect($(".orv-inbox__empty")!.textContent).toBe("No suggestions right now. New ones appear here after the next analysis.");
    expect($('[data-testid="inbox-last-run"]')!.textContent).toBe("Not analyzed yet");
  });

  it("accepts, postpones and deletes through the store; the archive restores, deletes and empties", async () => {
    const runs: string[] = [];
    const runner: InboxActionRunner = async (_root, s) => {
      runs.push(s.id);
      return { message: "Daily note prepared" };
    };
    offs.push(provideInboxActionRunner(runner));
    seedInbox([card(1), card(2), card(3), card(4)]);
    mount();
    expect(button("데일리 노트", cardOf("master:llm:1"))).toBeTruthy();

    await click(button("데일리 노트", cardOf("master:llm:1")));
    expect(runs).toEqual(["master:llm:1"]);
    expect(readInbox(ROOT).suggestions.find((s) => s.id === "master:llm:1")?.status).toBe("done");
    expect($(".orv-inbox__notice")!.textContent).toContain("Daily note prepared");

    await click(button("later", cardOf("master:llm:2")));
    expect(readInbox(ROOT).suggestions.find((s) => s.id === "master:llm:2")?.status).toBe("dismissed");

    await click(button("delete", cardOf("master:llm:3")));
    expect(readInbox(ROOT).suggestions.some((s) => s.id === "master:llm:3")).toBe(false);
    expect(suppressedToday(ROOT).has("master:llm:3")).toBe(true);

    expect($$('[data-testid="inbox-card"]').map((c) => c.dataset.id)).toEqual(["master:llm:4"]);
    expect(tab("Suggestions").textContent).toBe("Suggestions 1");
    const archive = $('[data-testid="inbox-archive"]')!;
    await click(button("Resolved · hidden (2)", archive));
    expect(
      $$('[data-testid="inbox-archived"]')
        .map((r) => `${r.dataset.id}:${r.dataset.status}`)
        .sort(),
    ).toEqual(["master:llm:1:done", "master:llm:2:dismissed"]);

    const row = (id: string) => $(`[data-testid="inbox-archived"][data-id="${id}"]`)!;
    await click(button("restore", row("master:llm:2")));
    expect(readInbox(ROOT).suggestions.find((s) => s.id === "master:llm:2")?.status).toBe("seen");
    expect($$('[data-testid="inbox-card"]').map((c) => c.dataset.id)).toEqual(["master:llm:2", "master:llm:4"]);

    await click(button("delete", row("master:llm:1")));
    expect(readInbox(ROOT).suggestions.some((s) => s.id === "master:llm:1")).toBe(false);

    await click(button("later", cardOf("master:llm:4")));
    await click(button("empty archive", archive));
    expect(readInbox(ROOT).suggestions.map((s) => s.id)).toEqual(["master:llm:2"]);

    await click(button("Delete all"));
    expect(readInbox(ROOT).suggestions).toEqual([]);
    expect(suppressedToday(ROOT).has("master:llm:2")).toBe(true);
  });

  it("keeps a card whose action fails pending and shows the error", async () => {
    offs.push(
      provideInboxActionRunner(async () => {
        throw new Error("This action is available in the desktop app.");
      }),
    );
    seedInbox([card(1)]);
    mount();
    await click(button("데일리 노트", cardOf("master:llm:1")));
    expect(readInbox(ROOT).suggestions[0].status).toBe("seen");
    expect($('[role="alert"]', cardOf("master:llm:1"))!.textContent).toBe("The action failed: This action is available in the desktop app.");
  });

  it("shows a card's repeat badge and diagram, and its details when opened", async () => {
    seedInbox([
      card(1, {
        impact: "The meeting starts unprepared",
        mergedFrom: ["master:llm:7", "master:llm:8"],
        firstSeenAt: "2026-01-01T09:00:00",
        diagram: { type: "link-map", source: { kind: "note", label: "Plan.md" }, targets: [{ kind: "note", label: 'Roadmap "v2"' }] },
        preview: {
          purpose: "Prepare the review",
          targets: [{ kind: "note", label: "Plan.md" }],
          outputs: [{ kind: "document", label: "Daily note" }],
        },
        brief: { subject: "Review prep", owner: "사용자", counterpart: "Kim", items: [{ label: "Agenda" }] },
        sources: [{ kind: "note", label: "Plan.md", detail: "section 2", relPath: "Plan.md" }],
        routing: { agentName: "Planner", workflowName: "Review", reason: "fits" },
        aiRunnable: false,
      }),
    ]);
    mount();
    const c = cardOf("master:llm:1");
    expect($(".orv-inbox__kind", c)!.textContent).toBe("제안");
    expect($(".orv-inbox__repeat", c)!.textContent).toBe("3× recurring · first came up 2026-01-01");
    expect($(".orv-inbox__impact", c)!.textContent).toContain("The meeting starts unprepared");
    expect($('[data-testid="mermaid"]', c)!.textContent).toBe('flowchart LR\n  S["Plan.md"]\n  S --- T0["Roadmap #quot;v2#quot;"]');
    expect($('[data-testid="inbox-details"]')).toBeNull();

    await click($(".orv-inbox__title", c)!);
    const details = $('[data-testid="inbox-details"]', c)!.textContent!;
    for (const text of [
      "Prepare the review",
      "Plan.md",
      "Daily note",
      "Review prep",
      "사용자",
      "Kim",
      "Agenda",
      "Plan.md — section 2",
      "Planner · Review 워크플로 — fits",
    ]) {
      expect(details).toContain(text);
    }
  });

  it("filters the activity log by agent, deletes an entry and opens its link", async () => {
    const entry = (id: string, agentId: string, agentName: string, extra = {}) => ({
      id,
      at: "2026-01-02T10:00:00.000Z",
      agentId,
      agentName,
      kind: "decision",
      title: `Entry ${id}`,
      ...extra,
    });
    localStorage.setItem(
      activityKey(ROOT),
      JSON.stringify({
        activities: [entry("a1", "master", "마스터", { href: "Notes/Result.md" }), entry("a2", "m-1", "Planner"), entry("a3", "master", "마스터")],
      }),
    );
    const opened: string[] = [];
    mount({ onOpenLink: (href) => opened.push(href) });
    expect(tab("Activity").textContent).toBe("Activity 3");
    await click(tab("Activity"));
    const select = $(".orv-inbox__filter") as HTMLSelectElement;
    expect([...select.options].map((o) => o.textContent)).toEqual(["All (3)", "마스터 (2)", "Planner (1)"]);
    await act(async () => {
      select.value = "m-1";
      select.dispatchEvent(new Event("change", { bubbles: true }));
    });
    expect($$('[data-testid="inbox-activity"]').map((e) => e.dataset.id)).toEqual(["a2"]);
    await act(async () => {
      select.value = "master";
      select.dispatchEvent(new Event("change", { bubbles: true }));
    });
    expect($$('[data-testid="inbox-activity"]').map((e) => e.dataset.id)).toEqual(["a1", "a3"]);
    await click(button("Open document", $('[data-id="a1"]')!));
    expect(opened).toEqual(["Notes/Result.md"]);
    await click(button("Delete", $('[data-id="a3"]')!));
    expect(readActivities(ROOT).map((e) => e.id)).toEqual(["a1", "a2"]);
    expect(tab("Activity").textContent).toBe("Activity 2");
  });

  it("lists the memory by scope and kind, forgets an item, and switches the context writing masterMemoryCompactContext", async () => {
    offs.push(provideMemoryContextSetting(memoryContextSetting));
    const now = new Date().toISOString();
    const item = (kind: string, text: string, salience: number) => ({ kind, text, salience, createdAt: now, lastSeenAt: now, reinforced: 1 });
    localStorage.setItem(
      memoryKey(ROOT),
      JSON.stringify({
        longTerm: [item("fact", "The team ships on Fridays", 64), item("preference", "Answer in English", 72)],
        shortTerm: [item("observation", "최근 작업: Plan", 34)],
      }),
    );
    mount();
    expect(tab("Memory").textContent).toBe("Memory 3");
    await click(tab("Memory"));
    expect($(".orv-inbox__memory .orv-inbox__bar")!.textContent).toContain("Long-term 2 · Short-term 1");
    expect($('[data-testid="inbox-memory-size"]')!.textContent).toMatch(/^Stored \d+ B · LLM context ≈ \d+ tokens$/);
    expect($$(".orv-inbox__scope h4").map((h) => h.textContent)).toEqual(["Long-term (2)", "Short-term (1)"]);
    expect($$(".orv-inbox__memkind h5").map((h) => h.textContent)).toEqual(["Fact", "Preference", "Observation"]);

    await click(button("Forget", $('[data-id="fact:the team ships on fridays"]')!));
    expect(readMemory(ROOT).longTerm.map((i) => i.text)).toEqual(["Answer in English"]);
    expect(tab("Memory").textContent).toBe("Memory 2");

    const radio = (name: string) => $$('[role="radio"]').find((r) => r.textContent === name)!;
    expect(radio("Full context").getAttribute("aria-checked")).toBe("true");
    await click(radio("Compact context"));
    expect(readSettingsSlice(ROOT, agentSettings).masterMemoryCompactContext).toBe(true);
    expect(radio("Compact context").getAttribute("aria-checked")).toBe("true");
    await click(radio("Full context"));
    expect(readSettingsSlice(ROOT, agentSettings).masterMemoryCompactContext).toBe(false);

    await click(button("Forget all"));
    expect(readMemory(ROOT).longTerm.length + readMemory(ROOT).shortTerm.length).toBe(0);
    expect($(".orv-inbox__empty")!.textContent).toBe("Nothing remembered yet. Memories build up as the master agent works.");
  });
});
