import { act, type ReactNode } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";

import { laneX, useDebounced, type GitCommit } from "@/lib/git";

import { CommitList } from "./CommitList";
import { SafeMarkdown, safeAddress } from "./SafeMarkdown";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const hosts: (() => void)[] = [];
afterEach(() => hosts.splice(0).forEach((off) => off()));
function render(node: ReactNode) {
  const container = document.createElement("div");
  document.body.append(container);
  const root = createRoot(container);
  act(() => root.render(node));
  hosts.push(() => {
    act(() => root.unmount());
    container.remove();
  });
  return { container, rerender: (next: ReactNode) => act(() => root.render(next)) };
}

describe("the sidebar filter's debounced copy", () => {
  afterEach(() => vi.useRealTimers());
  it("follows the typing only after 300 ms without a change", () => {
    vi.useFakeTimers();
    const seen: string[] = [];
    function Probe({ v }: { v: string }) {
      seen.push(useDebounced(v));
      return null;
    }
    const { rerender } = render(<Probe v="" />);
    rerender(<Probe v="f" />);
    act(() => void vi.advanceTimersByTime(200));
    rerender(<Probe v="fi" />);
    act(() => void vi.advanceTimersByTime(299));
    expect(seen.at(-1)).toBe("");
    act(() => void vi.advanceTimersByTime(1));
    expect(seen.at(-1)).toBe("fi");
    expect(seen).not.toContain("f");
  });
});

describe("markdown written by others", () => {
  it.each([
    ["https://x.test/a", "", "https://x.test/a"],
    ["/o/r/pull/1", "https://github.com/o/r/pull/2", "https://github.com/o/r/pull/1"],
    ["javascript:alert(1)", "https://github.com/", ""],
    ["JaVaScRiPt:alert(1)", "", ""],
    ["data:text/html,<b>x</b>", "https://github.com/", ""],
    ["file:///etc/passwd", "", ""],
  ])("%s against %s is %s", (url, base, out) => expect(safeAddress(url, base)).toBe(out));

  it("drops raw HTML and unsafe links, and loads images without a referrer", () => {
    const { container } = render(
      <SafeMarkdown
        base="https://github.com/o/r/pull/1"
        text={
          'Hi <img src=x onerror="window.hit=1"> <script>window.hit=2</script>\n\n[bad](javascript:alert(1)) [rel](/o/r/issues/3) ![pic](https://img.test/p.png)'
        }
      />,
    );
    expect(container.querySelector("script")).toBeNull();
    expect(container.querySelector("[onerror]")).toBeNull();
    const links = [...container.querySelectorAll("a")].map((a) => a.getAttribute("href"));
    expect(links).toEqual(["https://github.com/o/r/issues/3"]);
    const img = container.querySelectorAll("img");
    expect(img).toHaveLength(1);
    expect(img[0].getAttribute("referrerpolicy")).toBe("no-referrer");
    expect(container.textContent).toContain("bad");
  });
});

describe("the commit list's graph", () => {
  const commit = (hash: string, parents: string[]): GitCommit => ({ hash, short: hash, parents, refs: [], author: "A", date: "now", subject: hash });
  const ruleFor = (cell: Element) => {
    const shape = [...cell.classList].find((c) => c !== "orv-gitgraph__cell");
    const rules = [...document.styleSheets].flatMap((s) => [...s.cssRules]) as CSSStyleRule[];
    return rules.find((r) => r.selectorText === `.${shape}`)?.cssText ?? "";
  };
  it("paints every row's cell from its shape's rule, rows of one shape alike, and the working-tree row a hollow dot", () => {
    const commits = [
      commit("m", ["a", "b"]),
      commit("a", ["r"]),
      commit("b", ["r"]),
      commit("r", ["q"]),
      commit("q", ["o"]),
      commit("o", ["p"]),
      commit("p", []),
    ];
    const { container } = render(<CommitList commits={commits} branch="" wipCount={2} selection={null} onSelect={() => {}} focus={null} />);
    const cells = [...container.querySelectorAll(".orv-gitkg__row")].map((r) => r.querySelector(".orv-gitgraph__cell")!);
    expect(cells).toHaveLength(8);
    expect(cells[0].querySelector("circle")?.getAttribute("stroke-dasharray")).toBe("2 2");
    const shapes = cells.slice(1).map((c) => c.getAttribute("class"));
    expect(new Set(shapes).size).toBe(6);
    expect(shapes[5]).toBe(shapes[4]);
    for (const cell of cells.slice(1)) expect(ruleFor(cell)).toMatch(/width: 48px; height: 30px; background: radial-gradient/);
  });

  it("draws the working-tree row in HEAD's lane, also when HEAD comes after another branch's newer commits", () => {
    // another branch's two commits first (lane 0), then HEAD's line (lane 1 opens for it)
    const commits = [commit("o2", ["o1"]), commit("o1", ["root"]), commit("head", ["root"]), commit("root", [])];
    const { container } = render(
      <CommitList commits={commits} branch="feature" head="head" wipCount={3} selection={null} onSelect={() => {}} focus={null} />,
    );
    const wip = container.querySelector(".orv-gitkg__row--wip circle");
    expect(wip?.getAttribute("cx")).toBe(String(laneX(1)));
  });
});
