// Mounts the agent hub's body panel beside a rail button over a workspace of generated tasks, and
// a bare React list of the same rows; times a click on the button to the Tasks board (or the
// list) painted. (No JSX: see menu-shortcuts.ts.)
import { createElement, useState } from "react";
import { flushSync } from "react-dom";
import { createRoot, type Root } from "react-dom/client";

import { AGENTS_ENTRY, AgentHubHost, closeHub, followRoot } from "@/components/agents";
import { type AgentTask, TASK_STATUSES, taskStore } from "@/lib/agents";
import { keepView } from "@/lib/workspace";

const ROOT = "/bench/hub";
const AGENTS = ["Mina", "Jun", "Ada", "Grace"];

/** `n` tasks spread over the three statuses, with tags, an agent and a detail line. */
export function tasks(n: number): AgentTask[] {
  return Array.from({ length: n }, (_, i) => ({
    id: `t${i}`,
    title: `Task number ${i}: draft the section ${i % 37}`,
    detail: `Notes for task ${i}`,
    status: TASK_STATUSES[i % 3],
    tags: [`tag${i % 7}`],
    agentName: AGENTS[i % 4],
    createdAt: new Date(Date.UTC(2026, 0, 1) + i * 60_000).toISOString(),
    updatedAt: i,
  }));
}

const frame = () => new Promise<void>((r) => requestAnimationFrame(() => setTimeout(r, 0)));

let root: Root | null = null;
let box: HTMLElement | null = null;

function BareList({ list }: { list: AgentTask[] }) {
  const [open, setOpen] = useState(false);
  return createElement(
    "div",
    { style: { display: "flex", flex: 1 } },
    createElement("button", { type: "button", "data-rail": "bare", onClick: () => setOpen(!open) }, "Agents"),
    open &&
      createElement(
        "ul",
        { style: { listStyle: "none", margin: 0, padding: 0, overflowY: "auto", flex: 1 } },
        list.map((t) =>
          createElement(
            "li",
            { key: t.id, "data-task": t.id, style: { padding: "6px 8px", borderBottom: "1px solid #eee" } },
            createElement("div", null, t.title),
            createElement("div", null, t.detail),
            createElement("div", null, `#${t.tags.join(" #")} · ${t.agentName} · ${t.status}`),
          ),
        ),
      ),
  );
}

/** Mounts the rail button and the closed hub (or the bare list) on `n` tasks. */
export async function mount(kind: "hub" | "bare", n: number): Promise<void> {
  const list = tasks(n);
  localStorage.clear();
  box = document.createElement("div");
  box.style.cssText = "position:fixed;inset:0;display:flex;background:#fff";
  document.body.append(box);
  root = createRoot(box);
  if (kind === "hub") {
    taskStore.write(ROOT, list);
    keepView(ROOT, { agents: false, agentSection: "task" });
    followRoot(ROOT);
    flushSync(() =>
      root!.render(
        createElement(
          "div",
          { className: "orv-body", style: { display: "flex", flex: 1 } },
          createElement(
            "nav",
            { className: "orv-activitybar", style: { width: 48 } },
            createElement("button", { type: "button", "data-rail": "agents", onClick: () => AGENTS_ENTRY.run() }, "Agents"),
          ),
          createElement(AgentHubHost, { root: ROOT, isDesktop: false }),
        ),
      ),
    );
  } else flushSync(() => root!.render(createElement(BareList, { list })));
  await frame();
}

/** Clicks the rail button; answers the ms to the painted rows and how many there are. */
export async function click(): Promise<{ ms: number; rows: number }> {
  const button = box!.querySelector<HTMLButtonElement>("[data-rail]")!;
  const start = performance.now();
  flushSync(() => button.click());
  void box!.offsetHeight;
  await frame();
  return { ms: performance.now() - start, rows: box!.querySelectorAll("[data-task]").length };
}

export function close(): void {
  closeHub();
  root?.unmount();
  box?.remove();
  root = null;
  box = null;
}
