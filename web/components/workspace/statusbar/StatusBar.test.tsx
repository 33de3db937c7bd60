import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";

import { registerStatusItem, type StatusItem } from "@/lib/workspace/frame";

import { StatusChip } from "./chips";
import { chipText, mountBar, type MountedBar } from "./testing";

let bar: MountedBar | null = null;
afterEach(() => {
  bar?.unmount();
  bar = null;
});

/** A chip item of the given place; `data` null leaves it out. */
function item(id: string, side: "start" | "end", order: number, data: { n: number } | null, extra: Partial<StatusItem<{ n: number }>> = {}): StatusItem<never> {
  return {
    id,
    side,
    order,
    useData: () => data,
    Chip: ({ data: d }) => (
      <StatusChip className={`orv-statusbar__${id}`} label={id}>
        {id} {d.n}
      </StatusChip>
    ),
    ...extra,
  } as StatusItem<{ n: number }> as unknown as StatusItem<never>;
}

/** An item whose chip toggles a popover. */
const withPopover = (id: string, order: number): StatusItem<never> =>
  ({
    id,
    side: "end",
    order,
    useData: () => ({}),
    Chip: ({ popover }) => (
      <span className="orv-statusbar__anchor">
        <StatusChip className={`orv-statusbar__${id}`} active={popover.open} onClick={popover.toggle}>
          {id}
        </StatusChip>
        {popover.open ? <div className={`pop-${id}`} role="dialog" /> : null}
      </span>
    ),
  }) as StatusItem<object> as unknown as StatusItem<never>;

describe("status bar", () => {
  it("is not rendered in a browser unless an item keeps it, and is on the desktop", () => {
    bar = mountBar([item("a", "start", 1, { n: 1 })], false);
    expect(bar.el.innerHTML).toBe("");
    bar.rerender([item("a", "start", 1, { n: 1 }, { keepsBar: () => true })], false);
    expect(bar.el.querySelector("footer.orv-statusbar")).not.toBeNull();
    bar.rerender([item("a", "start", 1, null)], true);
    expect(bar.el.querySelector("footer.orv-statusbar")).not.toBeNull();
    expect(bar.el.querySelector(".orv-statusbar__chip")).toBeNull();
  });

  it("lays the registered chips whose data is given out by side and order", () => {
    const offs = [item("c", "end", 10, { n: 3 }), item("b", "start", 20, { n: 2 }), item("gone", "start", 5, null), item("a", "start", 10, { n: 1 })].map(
      (i) => registerStatusItem(i),
    );
    bar = mountBar(null);
    const groups = Array.from(bar.el.querySelectorAll(".orv-statusbar__group")).map((g) =>
      Array.from(g.querySelectorAll(".orv-statusbar__chip")).map((c) => chipText(c)),
    );
    expect(groups).toEqual([["a 1", "b 2"], ["c 3"]]);
    const chip = bar.el.querySelector(".orv-statusbar__a")!;
    expect(chip.tagName).toBe("SPAN");
    expect(chip.getAttribute("aria-label")).toBe("a");
    bar.unmount();
    bar = null;
    offs.forEach((off) => off());
  });

  it("opens one popover at a time, which Escape closes", () => {
    bar = mountBar([withPopover("p", 1), withPopover("q", 2)]);
    const click = (id: string) => act(() => (bar!.el.querySelector(`.orv-statusbar__${id}`) as HTMLButtonElement).click());
    click("p");
    expect(bar.el.querySelector(".pop-p")).not.toBeNull();
    expect(bar.el.querySelector(".orv-statusbar__p")!.classList.contains("orv-statusbar__chip--active")).toBe(true);
    click("q");
    expect([!!bar.el.querySelector(".pop-p"), !!bar.el.querySelector(".pop-q")]).toEqual([false, true]);
    act(() => void window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" })));
    expect(bar.el.querySelector(".pop-q")).toBeNull();
    click("q");
    click("q");
    expect(bar.el.querySelector(".pop-q")).toBeNull();
  });

  it("hands each item the bar's context", () => {
    const seen = vi.fn();
    bar = mountBar([{ id: "ctx", side: "start", order: 1, useData: (ctx) => void seen(ctx), Chip: () => null } as StatusItem<never>], true, () => 42);
    expect(seen).toHaveBeenLastCalledWith({ root: "/w", isDesktop: true, now: 42 });
  });
});
