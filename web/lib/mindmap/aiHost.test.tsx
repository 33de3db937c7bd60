// The host's AI aids: hidden until AI services are registered, then "find related items" over the
// workspace's notes and files and the graph's context for the topic's words.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, createElement } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { registerRunLog } from "@/lib/ai";
import { mindmapSettings, setSettingsSlice } from "@/lib/settings";
import { fake } from "@/lib/workspace/data/testing";

import { registerMindmapAi, type GraphContext, type MindmapAiEntry, type MindmapAiHostProps, type SuggestRequest, useMindmapAiHost } from ".";

vi.mock("@/lib/workspace/api", async () => (await import("@/lib/workspace/data/testing")).fakeApiModule());

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const W = "/ws/main";
const MAP = "maps/plan.xmind";

let host: HTMLElement;
let root: Root;
let undo: Array<() => void> = [];
let seen: MindmapAiHostProps = {};

function Probe({ graph }: { graph: GraphContext }) {
  seen = useMindmapAiHost(W, MAP, W, graph);
  return null;
}

async function mount(graph: GraphContext) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  await act(async () => root.render(createElement(QueryClientProvider, { client }, createElement(Probe, { graph }))));
}

beforeEach(() => {
  fake.reset();
  localStorage.clear();
  host = document.createElement("div");
  root = createRoot(host);
  fake.addNote(W, "launch.md", "Rocket launch checklist", "Launch checklist");
  fake.addNote(W, "cooking.md", "Soup", "Recipes");
  fake.addFile(W, MAP);
  fake.addFile(W, "specs/launch-site.pdf");
});
afterEach(() => {
  act(() => root.unmount());
  undo.forEach((u) => u());
  undo = [];
});

const noGraph: GraphContext = { find: async () => ({ available: false, entities: [] }) };

describe("the mind map's AI aids", () => {
  it("stay hidden until AI services are registered, and follow the auto-link setting", async () => {
    await mount(noGraph);
    expect(seen).toEqual({});
    const reviewed: unknown[] = [];
    await act(async () => {
      undo.push(
        registerMindmapAi({
          id: "test",
          suggestRefs: async () => ({ suggestions: [] }),
          reviewNode: (...args) => reviewed.push(args),
        }),
      );
    });
    expect(seen.onSuggestRefs).toBeTypeOf("function");
    expect(seen.autoSuggestRefs).toBe(false);
    expect(seen.onReviewMapPlan).toBeUndefined();
    seen.onReviewNodePlan!({ title: "Launch" });
    expect(reviewed).toEqual([[W, MAP, { title: "Launch" }]]);
    await act(async () => setSettingsSlice(W, mindmapSettings, { mindmapAutoLinkEnabled: true }));
    expect(seen.autoSuggestRefs).toBe(true);
  });

  it("offers the graph's sources first, then the workspace's notes and files (not the map), and links what the AI picked", async () => {
    const asked: Array<[string, { terms: string[]; refs?: string[] }]> = [];
    const graph: GraphContext = {
      find: async (r, q) => {
        asked.push([r, q]);
        return { available: true, entities: [{ score: 4, sources: [{ kind: "note", ref: "deep/rockets.md", title: "Rockets" }] }] };
      },
    };
    let request: SuggestRequest | null = null;
    const runs: Array<{ kind: string; title: string; status?: string }> = [];
    const entry: MindmapAiEntry = {
      id: "test",
      suggestRefs: async (_root, req) => {
        request = req;
        return {
          suggestions: [
            { ref: `${W}::deep/rockets.md`, label: "Rockets", kind: "note", reason: "same subject" },
            { ref: "made-up", label: "?", kind: "note", reason: "" },
          ],
          enrichment: { dueDate: "2026-03-01" },
        };
      },
    };
    undo.push(
      registerRunLog((_root, start) => {
        const run: { kind: string; title: string; status?: string } = { kind: start.kind, title: start.title };
        runs.push(run);
        return (finish) => void (run.status = finish.status);
      }),
    );
    await act(async () => void undo.push(registerMindmapAi(entry)));
    await mount(graph);

    const result = await seen.onSuggestRefs!({ title: "Launch rocket", refs: ["launch.md"] });
    expect(asked).toEqual([[W, { terms: ["launch", "rocket"], refs: ["launch.md"] }]]);
    expect(request!.candidates.map((c) => c.id)).toEqual([`${W}::deep/rockets.md`, `${W}::launch.md`, `${W}::specs/launch-site.pdf`]);
    expect(request!.candidates[1]).toMatchObject({ title: "Launch checklist", snippet: "Rocket launch checklist" });
    expect(result).toEqual({
      suggestions: [{ ref: { kind: "note", root: W, relPath: "deep/rockets.md", name: "Rockets" }, label: "Rockets", reason: "same subject" }],
      enrichment: { dueDate: "2026-03-01" },
    });
    expect(runs).toEqual([{ kind: "mindmap-refs", title: "Launch rocket", status: "ok" }]);
  });
});
