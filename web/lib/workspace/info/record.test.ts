import { act, createElement } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { dispatchStoreChange } from "@/lib/client";
import { useWorkspaceInfo } from "./hooks";
import { coerceWorkspaceInfo, isBlankInfo, workspaceInfoKey, type WorkspaceInfo, type WorkspaceInfoPatch } from "./record";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

describe("workspace information coercion", () => {
  it.each([
    ["a non-object", "x", {}],
    ["an array", [1], {}],
    ["trimmed texts, empty ones dropped", { displayName: "  Lab ", description: "   ", icon: " 🧪 ", color: "" }, { displayName: "Lab", icon: "🧪" }],
    ["Markdown kept as written unless blank", { overview: "\n# Hi  \n", memo: " \n\t", prd: 3 }, { overview: "\n# Hi  \n" }],
    ["workspaceId falls back to folderId", { folderId: " f-1 " }, { metadataVersion: 2, workspaceId: "f-1", folderId: "f-1" }],
    ["a positive integer metadata version is kept", { metadataVersion: 7 }, { metadataVersion: 7 }],
    ["a bad metadata version becomes 2 with an id", { metadataVersion: 1.5, workspaceId: "w" }, { metadataVersion: 2, workspaceId: "w" }],
    ["a bad metadata version is dropped without an id", { metadataVersion: -1, memo: "m" }, { memo: "m" }],
    ["unknown fields are dropped", { folderId: "f", extra: 1 }, { metadataVersion: 2, workspaceId: "f", folderId: "f" }],
  ])("%s", (_, input, expected) => {
    expect(coerceWorkspaceInfo(input)).toEqual(expected);
  });

  it.each([
    [{}, true],
    [{ metadataVersion: 2, workspaceId: "w", folderId: "f" }, true],
    [{ color: "#2563eb" }, false],
    [{ prd: "x" }, false],
  ])("blank %j: %s", (info, expected) => {
    expect(isBlankInfo(info as WorkspaceInfo)).toBe(expected);
  });
});

describe("useWorkspaceInfo", () => {
  const ROOT = "/home/u/Notes";
  let host: HTMLDivElement;
  let root: Root;
  let hook: { info: WorkspaceInfo; setInfo: (p: WorkspaceInfoPatch) => void };
  function Probe({ r }: { r: string }) {
    hook = useWorkspaceInfo(r);
    return null;
  }
  beforeEach(async () => {
    localStorage.clear();
    host = document.createElement("div");
    root = createRoot(host);
    await act(async () => root.render(createElement(Probe, { r: ROOT })));
  });
  afterEach(() => act(() => root.unmount()));

  it("merges a patch, stores the coerced record and announces the change", async () => {
    localStorage.setItem(workspaceInfoKey(ROOT), JSON.stringify({ folderId: "f", displayName: "Lab", memo: "m" }));
    const changed: string[] = [];
    const on = (e: Event) => changed.push((e as CustomEvent<{ root: string }>).detail.root);
    window.addEventListener("orvane:workspace-info-changed", on);
    await act(async () => hook.setInfo({ displayName: "   ", description: " One line " }));
    window.removeEventListener("orvane:workspace-info-changed", on);
    const expected = { metadataVersion: 2, workspaceId: "f", folderId: "f", description: "One line", memo: "m" };
    expect(hook.info).toEqual(expected);
    expect(JSON.parse(localStorage.getItem(workspaceInfoKey(ROOT))!)).toEqual(expected);
    expect(changed).toEqual([ROOT]);
  });

  it("re-reads the store when a newer file was applied for its root only", async () => {
    expect(hook.info).toEqual({});
    localStorage.setItem(workspaceInfoKey(ROOT), JSON.stringify({ memo: "from file" }));
    await act(async () => dispatchStoreChange("orvane:workspace-info-applied", "/other"));
    expect(hook.info).toEqual({});
    await act(async () => dispatchStoreChange("orvane:workspace-info-applied", ROOT));
    expect(hook.info).toEqual({ memo: "from file" });
  });

  it("answers the empty record and ignores changes for no root", async () => {
    await act(async () => root.render(createElement(Probe, { r: "" })));
    await act(async () => hook.setInfo({ memo: "x" }));
    expect(hook.info).toEqual({});
    expect(localStorage.length).toBe(0);
  });
});
