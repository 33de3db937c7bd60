import { afterEach, describe, expect, it, vi } from "vitest";

import { installFakeShell } from "@/lib/client/testing";

import { installWorkspaceShortcuts } from "../shortcuts/shortcuts";
import { registerAction } from "./actions";
import { activityGroup, type ActivityEntry } from "./activity";
import { documentViewFor, registerDocumentView } from "./documentViews";
import { byOrder, createRegistry } from "./registry";

const offs: Array<() => void> = [];
afterEach(() => {
  while (offs.length) offs.pop()!();
  delete window.__ORVANE__;
});

describe("registries", () => {
  it("keep entries sorted, replace an id in place, and a stale disposer takes nothing out", () => {
    const r = createRegistry<{ id: string; order?: number; v?: number }>(byOrder);
    const heard = vi.fn();
    r.subscribe(heard);
    r.register({ id: "b", order: 2 });
    const offA = r.register({ id: "a", order: 2, v: 1 });
    r.register({ id: "c", order: 1 });
    expect(r.list().map((e) => e.id)).toEqual(["c", "a", "b"]);
    r.register({ id: "a", order: 2, v: 2 }); // replaces the first "a"
    expect(r.list().filter((e) => e.id === "a")).toEqual([{ id: "a", order: 2, v: 2 }]);
    offA(); // the replaced entry's disposer
    expect(r.get("a")?.v).toBe(2);
    expect(heard).toHaveBeenCalledTimes(4);
    expect(r.version()).toBe(4);
  });

  it("find a document's view by kind, narrowed by accepts, the highest priority first", () => {
    const View = () => null;
    offs.push(
      registerDocumentView({ id: "note", kinds: ["markdown"], component: View }),
      registerDocumentView({ id: "slides", kinds: ["markdown"], accepts: (r) => r.relPath.startsWith("Slides/"), priority: 1, component: View }),
      registerDocumentView({ id: "term", kinds: ["terminal"], component: View }),
    );
    const of = (relPath: string) => documentViewFor({ root: "/w", relPath })?.id;
    expect([of("a.md"), of("Slides/deck.md"), of("terminal://local/1"), of("a.pdf")]).toEqual(["note", "slides", "term", undefined]);
  });

  it("lay the arranged rail out in the stored order without hidden entries; the other groups by order", () => {
    const e = (id: string, group: ActivityEntry["group"], order?: number): ActivityEntry => ({
      id,
      group,
      order,
      labelKey: id,
      Icon: () => null,
      run: () => {},
    });
    const entries = [e("git", "rail"), e("todo", "rail"), e("graph", "rail"), e("voice", "rail"), e("b", "top", 2), e("a", "top", 1)].sort(byOrder);
    const ids = (list: ActivityEntry[]) => list.map((x) => x.id);
    expect(ids(activityGroup(entries, "rail", ["voice", "git"], { todo: true, graph: false, git: true }))).toEqual(["voice", "git", "todo"]);
    expect(ids(activityGroup(entries, "top"))).toEqual(["a", "b"]);
  });
});

describe("actions", () => {
  const flush = () => new Promise((r) => setTimeout(r, 0));

  it("ask the actions of one key in order until one applies, and leave the key when none does", () => {
    const calls: string[] = [];
    let sheet = false;
    offs.push(
      registerAction({ id: "sheet", shortcut: "escape", order: 2, enabled: () => sheet, run: () => void calls.push("sheet") }),
      registerAction({ id: "tools", shortcut: "escape", order: 1, enabled: () => false, run: () => void calls.push("tools") }),
      installWorkspaceShortcuts(() => ({ isDesktop: false, apple: false })),
    );
    const esc = () => {
      const e = new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true });
      document.body.dispatchEvent(e);
      return e.defaultPrevented;
    };
    expect(esc()).toBe(false);
    sheet = true;
    expect(esc()).toBe(true);
    expect(calls).toEqual(["sheet"]);
  });

  it("are heard from the application menu as they come and go", async () => {
    const fake = installFakeShell();
    const calls: string[] = [];
    offs.push(installWorkspaceShortcuts(() => ({ isDesktop: true, apple: false })));
    await flush();
    fake.emit("menu:export", null);
    const off = registerAction({ id: "export", menu: { event: "menu:export" }, run: () => void calls.push("export") });
    await flush();
    fake.emit("menu:export", null);
    off();
    await flush();
    fake.emit("menu:export", null);
    expect(calls).toEqual(["export"]);
    expect(fake.unlistened).toEqual(["menu:export"]);
  });
});
