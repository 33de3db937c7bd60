import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";

import { type Bookmark, coerceBookmarks, openBookmark } from "@/lib/workspace/marks";
import { readOpenRoot } from "@/lib/workspace/store";
import { attachWorkspace, getTabsState } from "@/lib/workspace/tabs";
import { resetTabsForTest } from "@/lib/workspace/tabs/store";

import { BookmarksPopover } from "./BookmarksPopover";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | null = null;
afterEach(() => {
  act(() => root?.unmount());
  root = null;
  document.body.innerHTML = "";
  localStorage.clear();
  resetTabsForTest();
});

function mount(bookmarks: Bookmark[]) {
  const host = document.body.appendChild(document.createElement("div"));
  const props = { onOpen: vi.fn(), onRemove: vi.fn(), onClearAll: vi.fn(), onClose: vi.fn() };
  act(() => {
    root = createRoot(host);
    root.render(<BookmarksPopover bookmarks={bookmarks} activeWorkspaceRoot="/home/u/Notes/" anchor={{ left: 48, top: 300 }} {...props} />);
  });
  return props;
}

const texts = (sel: string) => [...document.querySelectorAll(sel)].map((e) => e.textContent);

describe("the bookmarks popover", () => {
  it("groups by workspace with the open one first and marked; names fall back to the path's, then the root's last segment", () => {
    mount(
      coerceBookmarks([
        { workspaceRoot: "/home/u/Work", root: "/home/u/Work", relPath: "Specs/api.pdf" },
        { workspaceRoot: "/home/u/Notes", workspaceName: "Notes", root: "/home/u/Notes", relPath: "Plan.md", name: "The plan" },
        { workspaceRoot: "/home/u/Notes", root: "/mnt/Shared", relPath: "", kind: "folder" },
      ]),
    );
    expect(texts(".orv-bmpop__ws")).toEqual(["Notescurrent2", "Work1"]);
    expect(texts(".orv-bmpop__name")).toEqual(["The plan", "Shared", "api.pdf"]);
    expect(texts(".orv-bmpop__path")).toEqual(["Plan.md", "/mnt/Shared", "Specs/api.pdf"]);
    expect(document.querySelectorAll(".orv-bmpop__group")[0].querySelectorAll(".orv-icon-folder")).toHaveLength(1);
    const style = (document.querySelector(".orv-bmpop") as HTMLElement).style;
    expect([style.left, style.top, style.maxHeight]).toEqual(["54px", "300px", "min(70vh, 560px, calc(100dvh - 300px - 34px))"]);
  });

  it("deletes all only after the confirmation, and says so when empty", () => {
    const confirm = vi.spyOn(window, "confirm").mockReturnValueOnce(false).mockReturnValueOnce(true);
    const props = mount(coerceBookmarks([{ root: "/w", relPath: "a.md" }]));
    const clear = document.querySelector<HTMLButtonElement>(".orv-bmpop__clear")!;
    act(() => clear.click());
    act(() => clear.click());
    expect([confirm.mock.calls[0][0], props.onClearAll.mock.calls.length]).toEqual(["Remove every bookmark?", 1]);
    confirm.mockRestore();
    act(() => root?.unmount());
    mount([]);
    expect(texts(".orv-bmpop__empty")).toEqual(["No bookmarks yet. Bookmark a folder or document and it shows up here from any workspace."]);
  });
});

describe("choosing a bookmark of another workspace", () => {
  it("switches to that workspace and opens the document once its tabs are there", () => {
    attachWorkspace("/a");
    openBookmark(coerceBookmarks([{ workspaceRoot: "/b", root: "/b", relPath: "Notes/x.md" }])[0]);
    expect(readOpenRoot()).toBe("/b");
    expect(getTabsState().docs.tabs).toEqual([]);
    attachWorkspace("/b");
    expect(getTabsState().docs.active).toEqual({ root: "/b", relPath: "Notes/x.md" });
  });
});
