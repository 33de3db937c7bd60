import { act, type ReactNode } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";

import { registerActivityEntry, registerStatusItem } from "@/lib/workspace/frame";
import { saveRailOrder, saveRailVisibility } from "@/lib/workspace/store";

import { ActivityBar } from "./ActivityBar";
import { StatusBar, StatusChip } from "./statusbar";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const offs: Array<() => void> = [];
afterEach(() => {
  while (offs.length) offs.pop()!();
});

describe("the frame over its registries", () => {
  let root: Root | null = null;
  let host: HTMLElement | null = null;
  afterEach(() => {
    act(() => root?.unmount());
    host?.remove();
    root = host = null;
  });
  const mount = async (node: ReactNode) => {
    host = document.createElement("div");
    document.body.appendChild(host);
    root = createRoot(host);
    await act(async () => root!.render(node));
    return host;
  };

  it("shows a status item registered after the bar mounted, and keeps the bar for it in a browser", async () => {
    const el = await mount(<StatusBar root="/w" isDesktop={false} />);
    expect(el.innerHTML).toBe("");
    const toggle = vi.fn();
    await act(
      async () =>
        void offs.push(
          registerStatusItem({
            id: "toggle",
            side: "end",
            order: 1,
            useData: () => ({ onToggle: toggle }),
            keepsBar: () => true,
            Chip: ({ data }) => (
              <StatusChip className="orv-statusbar__toggle" onClick={data.onToggle}>
                toggle
              </StatusChip>
            ),
          }),
        ),
    );
    const chip = el.querySelector<HTMLButtonElement>(".orv-statusbar__toggle")!;
    act(() => chip.click());
    expect(toggle).toHaveBeenCalledTimes(1);
  });

  it("adds a registered activity entry's button, which runs the entry", async () => {
    const run = vi.fn();
    offs.push(
      registerActivityEntry({
        id: "graph",
        group: "rail",
        labelKey: "workspace.rail.files",
        Icon: () => <circle cx="10" cy="10" r="6" />,
        useActive: () => true,
        run,
      }),
    );
    const el = await mount(<ActivityBar viewOpen={false} onShowFiles={() => {}} sidebarCollapsed={false} onExpandSidebar={() => {}} />);
    const btn = el.querySelector<HTMLButtonElement>('[data-rail="graph"]')!;
    expect(btn.getAttribute("aria-pressed")).toBe("true");
    act(() => btn.click());
    expect(run).toHaveBeenCalledTimes(1);
  });

  it("lays the arranged group out by the stored settings, and follows them when they change", async () => {
    for (const id of ["git", "graph", "voice"] as const) {
      offs.push(registerActivityEntry({ id, group: "rail", labelKey: "workspace.rail.files", Icon: () => null, run: () => {} }));
    }
    saveRailOrder(["voice", "git"]);
    const el = await mount(<ActivityBar viewOpen={false} onShowFiles={() => {}} sidebarCollapsed={false} onExpandSidebar={() => {}} />);
    const rail = () => Array.from(el.querySelectorAll(".orv-activitybar__group--rail [data-rail]")).map((b) => b.getAttribute("data-rail"));
    expect(rail()).toEqual(["voice", "git", "graph"]);
    act(() => saveRailVisibility({ todo: true, graph: false, git: true }));
    act(() => saveRailOrder(["git"]));
    expect(rail()).toEqual(["git", "voice"]);
    localStorage.clear();
  });
});
