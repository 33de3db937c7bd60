(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterAll, afterEach, describe, expect, it, vi } from "vitest";

import { sessionRegistry, sessionsMenu, sshDialog, sshProfiles, sshQuickMenu, type RecordInput } from "@/lib/terminal";
import { activityEntries } from "@/lib/workspace";

import { contributeTerminal } from "./contribute";
import { SessionsPopover } from "./SessionsPopover";
import { SshQuickMenu } from "./SshQuickMenu";

let root: Root | null = null;
afterEach(() => {
  act(() => root?.unmount());
  root = null;
  document.body.innerHTML = "";
  sessionsMenu.close();
  sshQuickMenu.close();
  sshDialog.close();
  sessionRegistry.ids().forEach((id) => sessionRegistry.remove(id));
  localStorage.clear();
});

function render(node: React.ReactNode): HTMLElement {
  const host = document.createElement("div");
  document.body.append(host);
  root = createRoot(host);
  act(() => root!.render(node));
  return host;
}

const record = (id: string, over: Partial<RecordInput> = {}): RecordInput => ({
  id,
  pseudoPath: `terminal://local/${id}`,
  ownerPath: `terminal://local/${id}`,
  workspaceRoot: "/home/u/notes",
  cwd: "/home/u/notes/src",
  label: "src",
  kind: "local",
  ...over,
});

describe("the rail's terminal and SSH buttons", () => {
  const off = contributeTerminal();
  afterAll(off);
  const run = (id: string) => activityEntries.get(id)!.run(document.body);

  it("open the sessions popover of every workspace only when sessions are open", () => {
    run("terminal");
    expect(sessionsMenu.get()).toBeNull();
    sessionRegistry.upsert(record("a"));
    run("terminal");
    expect(sessionsMenu.get()?.scope).toBe("all");
    run("terminal");
    expect(sessionsMenu.get()).toBeNull();
  });

  it("open the dialog while no server is saved, else the quick-connect menu", () => {
    run("terminal.ssh");
    expect([sshDialog.isOpen(), sshQuickMenu.get()]).toEqual([true, null]);
    sshDialog.close();
    sshProfiles.add({ name: "box", host: "box", port: 22, user: "root" });
    run("terminal.ssh");
    expect(sshDialog.isOpen()).toBe(false);
    expect(sshQuickMenu.get()).not.toBeNull();
  });
});

describe("the sessions popover", () => {
  it("groups the rows, names what runs in each and offers a new terminal from the rail", () => {
    sessionRegistry.upsert(record("shell", { createdAt: 1 }));
    sessionRegistry.upsert(record("pane", { ownerPath: "terminal://local/shell", createdAt: 2 }));
    sessionRegistry.upsert(record("agent", { kind: "agent", provider: "claude", workspaceRoot: "", cwd: "", label: "Claude Code", createdAt: 3 }));
    sessionsMenu.open({ scope: "all", anchor: { left: 0, top: 50, right: 44, bottom: 90 } });
    const host = render(<SessionsPopover />);
    const pop = host.querySelector(".orv-agpop")!;
    expect(pop.querySelector(".orv-agpop__head")?.textContent).toBe("Open terminals3");
    expect([...pop.querySelectorAll(".orv-agpop__ghead")].map((g) => g.textContent)).toEqual(["Unknown workspace1", "notes2"]);
    const rows = [...pop.querySelectorAll(".orv-agpop__row")].map((r) => r.textContent);
    expect(rows).toEqual(["claudeClaude CodeWaiting", "TerminalsplitsrcOpen", "TerminalsrcOpen"]);
    expect(pop.querySelector(".orv-agpop__label")?.getAttribute("title")).toBe("Claude Code");
    expect(pop.querySelector(".orv-agpop__new")?.textContent).toBe("New terminal");
    act(() => window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" })));
    expect(host.querySelector(".orv-agpop")).toBeNull();
  });

  it("says so when the workspace has no sessions, without the new-terminal button", () => {
    sessionsMenu.open({ scope: "workspace", anchor: { left: 900, top: 0, right: 930, bottom: 34 } });
    const host = render(<SessionsPopover />);
    expect(host.querySelector(".orv-agpop__empty")?.textContent).toBe("No sessions");
    expect(host.querySelector(".orv-agpop__new")).toBeNull();
  });
});

describe("the quick-connect menu", () => {
  it("lists the servers with their address, connects one and opens the dialog from its last entry", () => {
    const actions = { onConnect: vi.fn(), onManage: vi.fn(), onClose: vi.fn() };
    const box = { id: "p1", name: "Build box", host: "10.0.0.5", port: 2200, user: "deploy" };
    const host = render(<SshQuickMenu profiles={[box]} anchor={{ left: 0, top: 80, right: 44, bottom: 120 }} {...actions} />);
    const menu = host.querySelector(".orv-sshq")!;
    expect(menu.getAttribute("aria-label")).toBe("Remote access quick connect");
    expect(menu.querySelector(".orv-sshq__head")?.textContent).toBe("Remote access");
    expect(menu.querySelector(".orv-sshq__item")?.textContent).toBe("Build boxdeploy@10.0.0.5:2200");
    act(() => menu.querySelector<HTMLButtonElement>(".orv-sshq__item")!.click());
    expect(actions.onConnect).toHaveBeenCalledWith(box);
    act(() => menu.querySelector<HTMLButtonElement>(".orv-sshq__manage")!.click());
    expect(actions.onManage).toHaveBeenCalled();
    act(() => host.querySelector<HTMLElement>(".orv-sshq__backdrop")!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true })));
    expect(actions.onClose).toHaveBeenCalled();
  });

  it("says when no server is saved", () => {
    const host = render(<SshQuickMenu profiles={[]} anchor={{ left: 0, top: 0, right: 0, bottom: 0 }} onConnect={vi.fn()} onManage={vi.fn()} onClose={vi.fn()} />);
    expect(host.querySelector(".orv-sshq__empty")?.textContent).toBe("No saved servers");
    expect(host.querySelector(".orv-sshq__manage")?.textContent).toBe("Manage SSH connections…");
  });
});
