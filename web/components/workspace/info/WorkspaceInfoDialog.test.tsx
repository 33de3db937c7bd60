// The workspace information panel as the frame hosts it: opened by the sidebar's information
// action, over the workspace's own record, which its edits change (and announce for the
// synchronisation), closed by Escape or its close button.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { fake } from "@/lib/workspace/data/testing";
import { provideWorkspaceAnalyzer, type WorkspaceFolder, workspaceInfoKey } from "@/lib/workspace/info";
import { attachWorkspace, resetTabsForTest } from "@/lib/workspace/tabs/store";

import { Sidebar } from "../sidebar";
import { WorkspaceInfoDialog } from "./WorkspaceInfoDialog";

vi.mock("@/lib/workspace/api", async () => (await import("@/lib/workspace/data/testing")).fakeApiModule());

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const WS = "/home/u/Notes";
const FOLDERS: WorkspaceFolder[] = [
  { root: WS, name: "Notes", folderId: "a", shared: false },
  { root: "/home/u/code", name: "code", folderId: "b", shared: false },
];
let host: HTMLDivElement;
let root: Root;
let onSetMainFolder: ReturnType<typeof vi.fn<(root: string) => void>>;

beforeEach(async () => {
  fake.reset();
  localStorage.clear();
  resetTabsForTest();
  attachWorkspace(WS);
  localStorage.setItem(workspaceInfoKey(WS), JSON.stringify({ folderId: "a", memo: "kept" }));
  onSetMainFolder = vi.fn<(root: string) => void>();
  host = document.createElement("div");
  document.body.appendChild(host);
  root = createRoot(host);
  const qc = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  await act(async () =>
    root.render(
      <QueryClientProvider client={qc}>
        <Sidebar mainRoot={WS} workspaceName="Notes" folders={FOLDERS} isDesktop={false} canAddFolder={false} active={null} />
        <WorkspaceInfoDialog mainRoot={WS} folders={FOLDERS} onSetMainFolder={onSetMainFolder} />
      </QueryClientProvider>,
    ),
  );
});

afterEach(() => {
  act(() => root.unmount());
  host.remove();
});

const panel = () => host.querySelector('[role="dialog"]');
const nameField = () => host.querySelector<HTMLInputElement>('input[data-field="displayName"]')!;
const stored = () => JSON.parse(localStorage.getItem(workspaceInfoKey(WS))!);

async function openPanel() {
  await act(async () => host.querySelector<HTMLButtonElement>('.orv-sidebar__info[aria-label="Workspace info"]')!.click());
}

/** Types into the name field as a user does, leaving it focused. */
async function typeName(value: string) {
  const input = nameField();
  await act(async () => {
    input.focus();
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input, value);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

describe("the workspace information panel", () => {
  it("opens from the sidebar over the workspace's record and writes an edit into it, announced", async () => {
    expect(panel()).toBeNull();
    await openPanel();
    expect(panel()).not.toBeNull();
    expect(host.querySelector('[data-section="memo"]')!.textContent).toContain("kept");

    const changed: string[] = [];
    const on = (e: Event) => changed.push((e as CustomEvent<{ root: string }>).detail.root);
    window.addEventListener("orvane:workspace-info-changed", on);
    await typeName("Lab");
    await act(async () => nameField().blur());
    window.removeEventListener("orvane:workspace-info-changed", on);
    expect(stored()).toEqual({ metadataVersion: 2, workspaceId: "a", folderId: "a", displayName: "Lab", memo: "kept" });
    expect(changed).toEqual([WS]);

    const setMain = [...host.querySelectorAll("button")].find((b) => b.textContent === "Set as main")!;
    await act(async () => setMain.click());
    expect(onSetMainFolder).toHaveBeenCalledWith("/home/u/code");
  });

  it.each([
    ["Escape", () => void window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" }))],
    [
      "the close button",
      () => {
        // a pointer takes the focus from the field before the click
        nameField().blur();
        host.querySelector<HTMLButtonElement>('.orv-wsinfo__close[aria-label="Close"]')!.click();
      },
    ],
  ])("%s closes it, keeping what was being typed", async (_how, close) => {
    await openPanel();
    await typeName("Typed");
    await act(async () => close());
    expect(panel()).toBeNull();
    expect(stored().displayName).toBe("Typed");
    await openPanel();
    expect(nameField().value).toBe("Typed");
  });

  it("offers the provided analyzer while the record has no texts; the fields it fills show at once", async () => {
    localStorage.setItem(workspaceInfoKey(WS), JSON.stringify({ folderId: "a" }));
    const writes: string[] = [];
    const off = provideWorkspaceAnalyzer({
      async analyze(root, writeInfo) {
        writes.push(root);
        writeInfo({ overview: "The master's overview" });
        return "";
      },
      running: () => false,
      subscribe: () => () => undefined,
    });
    try {
      await openPanel();
      const run = [...host.querySelectorAll("button")].find((b) => b.textContent === "Write with the master agent")!;
      await act(async () => run.click());
      expect(writes).toEqual([WS]);
      expect(stored().overview).toBe("The master's overview");
      expect(host.querySelector('[data-section="overview"]')!.textContent).toContain("The master's overview");
    } finally {
      off();
    }
  });
});
