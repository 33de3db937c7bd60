import { act, type ReactElement } from "react";
import { createRoot, type Root } from "react-dom/client";
import { QueryClientProvider } from "@tanstack/react-query";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createQueryClient } from "@/lib/client";
import { createFakeWorkspace } from "@/lib/workspace/sync/testing";

const fake = vi.hoisted(() => ({ ws: null as unknown as ReturnType<typeof createFakeWorkspace> }));
vi.mock("@/lib/workspace/api", () => ({ getWorkspaceApi: (root: string) => fake.ws.api(root) }));

import { WorkspaceInfoPanel, type WorkspaceInfoPanelProps } from "./WorkspaceInfoPanel";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let host: HTMLDivElement;
let root: Root;
const client = createQueryClient();

function props(over: Partial<WorkspaceInfoPanelProps> = {}): WorkspaceInfoPanelProps {
  return {
    workspaceName: "Notes",
    info: {},
    onChangeInfo: vi.fn(),
    folders: [{ root: "/main", name: "Notes", folderId: "a", shared: false }],
    mainRoot: "/main",
    onSetMainFolder: vi.fn(),
    analyzing: false,
    onClose: vi.fn(),
    ...over,
  };
}

async function render(el: ReactElement) {
  await act(async () => root.render(<QueryClientProvider client={client}>{el}</QueryClientProvider>));
  await act(async () => {
    await new Promise((r) => setTimeout(r, 0));
  });
}

const q = <T extends Element = HTMLElement>(sel: string) => host.querySelector<T & HTMLElement>(sel);
const buttons = () => Array.from(host.querySelectorAll("button"));
const button = (text: string) => buttons().find((b) => b.textContent === text);

/** Sets a controlled input's value the way a user's typing does. */
function type(el: HTMLInputElement | HTMLTextAreaElement, value: string) {
  const proto = el instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
  Object.getOwnPropertyDescriptor(proto, "value")!.set!.call(el, value);
  el.dispatchEvent(new Event("input", { bubbles: true }));
}

beforeEach(() => {
  fake.ws = createFakeWorkspace();
  host = document.createElement("div");
  document.body.appendChild(host);
  root = createRoot(host);
});
afterEach(async () => {
  await act(async () => root.unmount());
  host.remove();
  client.clear();
});

describe("WorkspaceInfoPanel", () => {
  it("commits a field's own key when it loses focus, and follows the record", async () => {
    const p = props({ info: { displayName: "Lab" } });
    await render(<WorkspaceInfoPanel {...p} />);
    const name = q<HTMLInputElement>('input[data-field="displayName"]')!;
    expect(name.placeholder).toBe("Notes");
    await act(async () => {
      name.focus();
      type(name, "   ");
      name.blur();
    });
    expect(p.onChangeInfo).toHaveBeenCalledWith({ displayName: "   " });
    await render(<WorkspaceInfoPanel {...p} info={{}} />);
    expect(name.value).toBe("");

    const icon = q<HTMLInputElement>('input[data-field="icon"]')!;
    await act(async () => type(icon, "🧪🧪🧪🧪🧪"));
    expect(icon.value).toBe("🧪🧪🧪🧪");
  });

  it("edits a Markdown section and commits only a changed text", async () => {
    const p = props({ info: { memo: "line one\nline two" } });
    await render(<WorkspaceInfoPanel {...p} />);
    const memo = q('[data-section="memo"]')!;
    expect(memo.querySelectorAll("br")).toHaveLength(1);
    const edit = memo.querySelector("button")!;
    await act(async () => edit.click());
    await act(async () => memo.querySelector("button")!.click());
    expect(p.onChangeInfo).not.toHaveBeenCalled();

    await act(async () => edit.click());
    await act(async () => type(memo.querySelector("textarea")!, "new memo"));
    await act(async () => memo.querySelector("button")!.click());
    expect(p.onChangeInfo).toHaveBeenCalledTimes(1);
    expect(p.onChangeInfo).toHaveBeenCalledWith({ memo: "new memo" });

    const prd = q('[data-section="prd"]')!;
    await act(async () => (prd.querySelector(".orv-wsinfo__empty") as HTMLButtonElement).click());
    expect(prd.querySelector("textarea")!.rows).toBe(10);
  });

  it("offers the master agent only while the record has no texts", async () => {
    const onAnalyze = vi.fn();
    await render(<WorkspaceInfoPanel {...props({ onAnalyze, analyzing: true })} />);
    expect(button("Analyzing…")!.disabled).toBe(true);
    await render(<WorkspaceInfoPanel {...props({ onAnalyze })} />);
    await act(async () => button("Write with the master agent")!.click());
    expect(onAnalyze).toHaveBeenCalled();
    await render(<WorkspaceInfoPanel {...props({ onAnalyze, info: { prd: "x" } })} />);
    expect(button("Write with the master agent")).toBeUndefined();
  });

  it("lists the folders with the project badge for a joined project folder only", async () => {
    fake.ws.put("/main", "go.mod", "module m");
    fake.ws.put("/code", "go.mod", "module c");
    const p = props({
      folders: [
        { root: "/main", name: "Notes", folderId: "a", shared: false },
        { root: "/code", name: "code", folderId: "b", shared: false },
        { root: "/docs", name: "docs", folderId: "c", shared: false },
      ],
    });
    await render(<WorkspaceInfoPanel {...p} />);
    const row = (r: string) => q(`[data-root="${r}"]`)!.textContent;
    expect(row("/main")).toBe("NotesMain");
    expect(row("/code")).toBe("codeProjectSet as main");
    expect(row("/docs")).toBe("docsSet as main");
    await act(async () => button("Set as main")!.click());
    expect(p.onSetMainFolder).toHaveBeenCalledWith("/code");
    expect(host.textContent).toContain(".orvane/");
  });

  it("shows no folder list for one folder and closes on a click outside", async () => {
    const p = props();
    await render(<WorkspaceInfoPanel {...p} />);
    expect(host.textContent).not.toContain("Set as main");
    await act(async () => q('[role="dialog"]')!.click());
    expect(p.onClose).not.toHaveBeenCalled();
    await act(async () => q(".orv-wsinfo__overlay")!.click());
    expect(p.onClose).toHaveBeenCalledTimes(1);
  });
});
