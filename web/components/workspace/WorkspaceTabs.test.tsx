import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { registerWorkspaceTabMark } from "@/lib/workspace/frame";
import { WSTAB_COLORS_KEY } from "@/lib/workspace/store/colors";

import { WorkspaceTabs } from "./WorkspaceTabs";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let container: HTMLDivElement;
let root: Root;

beforeEach(() => {
  localStorage.clear();
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
});

afterEach(() => {
  act(() => root.unmount());
  container.remove();
});

const entry = (r: string, name: string) => ({ root: r, name });

function fakeStore(over: { isDesktop?: boolean } = {}) {
  return {
    root: "/w/Notes/",
    isDesktop: over.isDesktop ?? false,
    recents: [entry("/w/Notes", "Notes"), entry("/w/2024", "2024")],
    workspaceTabs: [entry("/w/Notes", "Notes"), entry("/w/2024", "2024"), entry("/w/노트", "노트")],
    openWorkspaceTab: vi.fn(),
    closeWorkspaceTab: vi.fn(),
    reorderWorkspaceTab: vi.fn(),
    removeRecent: vi.fn(),
    selectWorkspace: vi.fn(async () => null),
    openICloudWorkspace: vi.fn(async () => null),
  };
}

const render = (store: ReturnType<typeof fakeStore>, icloud = false) => act(() => root.render(<WorkspaceTabs store={store} icloud={icloud} />));
const tabs = () => [...container.querySelectorAll<HTMLElement>(".orv-wstab")];
const mouse = (el: Element, type: string, init: MouseEventInit = {}) =>
  act(() => {
    el.dispatchEvent(new MouseEvent(type, { bubbles: true, cancelable: true, ...init }));
  });

describe("the workspace tab bar", () => {
  it("marks the open tab by normalised root and shows an avatar only for names starting with a letter", () => {
    render(fakeStore());
    expect(tabs().map((t) => t.className.includes("orv-wstab--active"))).toEqual([true, false, false]);
    expect(tabs().map((t) => t.querySelector(".orv-wstab__avatar")?.textContent ?? null)).toEqual(["N", null, "노"]);
    expect(tabs()[0].title).toBe("/w/Notes");
  });

  it("shows the marks features register after each tab's name", () => {
    const off = registerWorkspaceTabMark({ id: "probe", component: ({ root }) => <i className="probe">{root}</i> });
    try {
      render(fakeStore());
      expect(tabs().map((t) => t.querySelector(".orv-wstab__name + .probe")?.textContent)).toEqual(["/w/Notes", "/w/2024", "/w/노트"]);
    } finally {
      act(() => off());
    }
  });

  it("opens on a primary press, closes on a middle click or the close button", () => {
    const store = fakeStore();
    render(store);
    const [, second, third] = tabs();
    mouse(second, "mousedown", { button: 0 });
    expect(store.openWorkspaceTab).toHaveBeenCalledWith("/w/2024");
    mouse(third, "mousedown", { button: 1 });
    mouse(third, "auxclick", { button: 1 });
    const close = second.querySelector(".orv-wstab__close")!;
    mouse(close, "mousedown", { button: 0 });
    mouse(close, "click", { button: 0 });
    expect(store.openWorkspaceTab).toHaveBeenCalledTimes(1);
    expect(store.closeWorkspaceTab.mock.calls).toEqual([["/w/노트"], ["/w/2024"]]);
  });

  it("colours a tab from its context menu; the same colour again clears it", () => {
    render(fakeStore());
    const pick = (colour: string) => {
      mouse(tabs()[1], "contextmenu", { clientX: 5000, clientY: 5000 });
      const menu = container.querySelector<HTMLElement>(".orv-wsctx")!;
      expect(menu.style.left).toBe(`${window.innerWidth - 230 - 8}px`);
      mouse(menu.querySelector(`.orv-tabcolor__swatch--${colour}`)!, "click");
    };
    pick("teal");
    expect(JSON.parse(localStorage.getItem(WSTAB_COLORS_KEY)!)).toEqual({ "/w/2024": "teal" });
    expect(tabs()[1].dataset.tabColor).toBe("teal");
    pick("teal");
    expect(tabs()[1].dataset.tabColor).toBeUndefined();
  });

  it.each([
    [false, false, ["Open browser workspace"]],
    [true, false, ["Open folder…"]],
    [true, true, ["Choose an iCloud orvane subfolder…", "Open folder…"]],
  ])("the + menu lists the recents and the openers (desktop %s, iCloud %s)", async (isDesktop, icloud, openers) => {
    const store = fakeStore({ isDesktop });
    render(store, icloud);
    mouse(container.querySelector(".orv-wstabs__add")!, "click");
    const menu = container.querySelector(".orv-wsmenu")!;
    const rows = [...menu.querySelectorAll(".orv-wsmenu__row")];
    expect(
      rows.map((r) => [
        r.querySelector(".orv-wsmenu__name")?.textContent,
        !!r.querySelector(".orv-wsmenu__check"),
        !!r.querySelector(".orv-wsmenu__remove"),
      ]),
    ).toEqual([
      ["Notes", true, false],
      ["2024", false, true],
    ]);
    const items = [...menu.querySelectorAll(":scope > .orv-wsmenu__item")].map((b) => b.textContent);
    expect(items).toEqual(openers);
    mouse(rows[1].querySelector(".orv-wsmenu__remove")!, "click");
    expect(store.removeRecent).toHaveBeenCalledWith("/w/2024");
    await act(async () => rows[1].querySelector<HTMLButtonElement>(".orv-wsmenu__item")!.click());
    expect(store.openWorkspaceTab).toHaveBeenCalledWith("/w/2024");
    expect(container.querySelector(".orv-wsmenu")).toBeNull();
    mouse(container.querySelector(".orv-wstabs__add")!, "click");
    act(() => {
      window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" }));
    });
    expect(container.querySelector(".orv-wsmenu")).toBeNull();
  });

  it("shows why the iCloud folder could not be opened instead of swallowing it", async () => {
    const store = fakeStore({ isDesktop: true });
    store.openICloudWorkspace.mockRejectedValueOnce(new Error("The iCloud orvane folder is unavailable on this Mac."));
    render(store, true);
    mouse(container.querySelector(".orv-wstabs__add")!, "click");
    const item = [...container.querySelectorAll<HTMLButtonElement>(".orv-wsmenu__item")].find((b) => b.textContent?.includes("iCloud"))!;
    await act(async () => item.click());
    expect(store.openICloudWorkspace).toHaveBeenCalledTimes(1);
    expect(container.querySelector(".orv-wsmenu [role=alert]")?.textContent).toBe("The iCloud orvane folder is unavailable on this Mac.");
  });
});
