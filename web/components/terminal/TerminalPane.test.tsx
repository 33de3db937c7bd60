import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { installFakeShell } from "@/lib/client/testing";
import {
  createSessionRegistry,
  registerTerminalGitSource,
  TERMINAL_THEME_KEY,
  type PaneDeps,
  type PaneTerminal,
  type TerminalGitSource,
} from "@/lib/terminal";
import { TERMINAL_THEME_EVENT } from "@/lib/settings";
import { terminalClient } from "@/lib/terminal";

import { PruneAtStart } from "./PruneAtStart";
import { TerminalPane } from "./TerminalPane";

// A terminal that records what it was given; `write` completes on the next tick, like xterm's parser.
function fakeTerminal() {
  const written: string[] = [];
  let onData: (d: string) => void = () => {};
  let keys: (e: KeyboardEvent) => boolean = () => true;
  const term: PaneTerminal & { disposed: boolean } = {
    cols: 100,
    rows: 30,
    options: {},
    disposed: false,
    open: () => {},
    write: (d, done) => {
      written.push(d);
      if (done) setTimeout(done, 0);
    },
    onData: (h) => ((onData = h), { dispose: () => {} }),
    attachCustomKeyEventHandler: (h) => void (keys = h),
    focus: () => {},
    dispose: () => void (term.disposed = true),
  };
  return { term, written, type: (d: string) => onData(d), key: (e: Partial<KeyboardEvent>) => keys(e as KeyboardEvent) };
}

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | null = null;
let host: HTMLDivElement;
beforeEach(() => {
  host = document.createElement("div");
  document.body.appendChild(host);
  localStorage.clear();
});
afterEach(() => {
  act(() => root?.unmount());
  root = null;
  host.remove();
  delete window.__ORVANE__;
  vi.useRealTimers();
});

function mount(props: Partial<Parameters<typeof TerminalPane>[0]> & { deps: PaneDeps }) {
  root = createRoot(host);
  act(() => root!.render(<TerminalPane sessionPath="terminal://local/s1" active cwd="/ws" workspaceRoot="/ws" {...props} />));
}

function setup(answer: (cmd: string, args?: object) => Promise<unknown>) {
  const shell = installFakeShell(answer);
  const fake = fakeTerminal();
  const registry = createSessionRegistry({ read: () => null, write: () => {} });
  const agents = { get: () => undefined, markExited: vi.fn() };
  const deps: PaneDeps = { client: terminalClient, registry, agents, loadTerminal: async () => ({ term: fake.term, fit: () => {} }) };
  return { shell, fake, registry, deps };
}

const flush = () => act(async () => void (await new Promise((r) => setTimeout(r, 5))));

describe("the terminal pane", () => {
  it("in a browser shows the desktop-only box and calls nothing", async () => {
    const { deps, fake } = setup(async () => null);
    delete window.__ORVANE__;
    mount({ deps });
    await flush();
    expect(host.querySelector(".orv-terminal__unsupported")?.textContent).toBe("Terminal requires the desktop app");
    expect(fake.term.disposed).toBe(true);
  });

  it("creates the session, paints the replay before held output, registers it, and ends with the exit line", async () => {
    let answerCreate: (v: unknown) => void = () => {};
    const { shell, fake, registry, deps } = setup((cmd) =>
      cmd === "terminal_create" ? new Promise((r) => (answerCreate = r)) : Promise.resolve(null),
    );
    const onExit = vi.fn();
    mount({ deps, onExit });
    await flush();
    expect(shell.calls.find((c) => c.cmd === "terminal_create")?.args).toEqual({
      id: "s1",
      shell: null,
      args: null,
      cwd: "/ws",
      loginEnv: false,
      cols: 100,
      rows: 30,
    });
    shell.emit("terminal://output", { id: "s1", data: "late" });
    shell.emit("terminal://output", { id: "other", data: "not ours" });
    answerCreate({ id: "s1", pid: 1, replay: "kept " });
    await flush();
    expect(fake.written).toEqual(["kept ", "late"]);
    expect(registry.isLive("s1")).toBe(true);
    expect(registry.get("s1")).toMatchObject({ pseudoPath: "terminal://local/s1", label: "ws", kind: "local", cwd: "/ws" });

    // Live output holds the stream until xterm has parsed it.
    const [pending] = shell.emit("terminal://output", { id: "s1", data: "more" }) as Array<Promise<void> | undefined>;
    expect(pending).toBeInstanceOf(Promise);
    await flush();
    await expect(pending).resolves.toBeUndefined();

    fake.key({ type: "keydown", key: "Enter", shiftKey: true });
    fake.type("\x1b[0n");
    expect(shell.calls.filter((c) => c.cmd === "terminal_write").map((c) => (c.args as { data: string }).data)).toEqual(["\x1b\r", "\x1b[0n"]);

    shell.emit("terminal://exit", { id: "s1", code: 0 });
    expect(fake.written.at(-1)).toBe("\r\n[process exited (0)]\r\n");
    expect(registry.isKnown("s1")).toBe(false);
    // the pane may close on exit: it is told once the exit line has been parsed
    expect(onExit).not.toHaveBeenCalled();
    await flush();
    expect(onExit).toHaveBeenCalledWith(0);
  });

  it("closes a session whose pane went away while it was being created", async () => {
    let answerCreate: (v: unknown) => void = () => {};
    const { shell, fake, registry, deps } = setup((cmd) =>
      cmd === "terminal_create" ? new Promise((r) => (answerCreate = r)) : Promise.resolve(null),
    );
    mount({ deps });
    await flush();
    act(() => root!.unmount());
    root = null;
    answerCreate({ id: "s1", pid: 1, replay: null });
    await flush();
    expect(shell.calls.map((c) => c.cmd)).toContain("terminal_close");
    expect(registry.isKnown("s1")).toBe(false);
    expect(fake.term.disposed).toBe(true);
  });

  it("in attach mode adopts without replay and closes the session on unmount", async () => {
    const { shell, deps } = setup(async () => null);
    mount({ deps, attach: true });
    await flush();
    expect(shell.calls.map((c) => c.cmd)).toContain("terminal_adopt");
    expect(shell.calls.map((c) => c.cmd)).not.toContain("terminal_create");
    expect(host.querySelector(".orv-termstatus")).toBeNull();
    act(() => root!.unmount());
    root = null;
    expect(shell.calls.filter((c) => c.cmd === "terminal_close")).toHaveLength(1);
  });

  it("recolours the open terminal when the theme changes", async () => {
    const { fake, deps } = setup(async (cmd) => (cmd === "terminal_create" ? { id: "s1", pid: 1, replay: null } : null));
    mount({ deps });
    await flush();
    localStorage.setItem(TERMINAL_THEME_KEY, "light");
    act(() => void window.dispatchEvent(new Event(TERMINAL_THEME_EVENT)));
    expect(host.querySelector(".orv-terminal")?.getAttribute("data-term-theme")).toBe("light");
    expect((fake.term.options.theme as { background: string }).background).toBe("#ffffff");
  });
});

describe("the git footer", () => {
  const query = <T,>(data: T) => ({ data, isFetching: false, refetch: () => {} });
  const source = (over: Partial<TerminalGitSource> = {}): TerminalGitSource => ({
    available: () => true,
    useRepoInfo: () => query({ isRepo: true, branch: "main", ahead: 2, behind: 1, changed: 3 }),
    usePrCount: () => query({ host: "gitlab", count: 1 }),
    useWorktrees: () =>
      query([
        { path: "/ws", branch: "main", isMain: true, isCurrent: false },
        { path: "/wt/feature", branch: "f", isMain: false, isCurrent: true },
      ]),
    useStatus: () => query([]),
    useFileDiff: () => query({ binary: false, text: "" }),
    DiffView: () => null,
    PullRequestList: () => null,
    ...over,
  });

  it("shows branch, sync counts, the linked worktree, changes and the request count", async () => {
    const { deps } = setup(async () => ({ id: "s1", pid: 1, replay: null }));
    const off = registerTerminalGitSource(source());
    try {
      mount({ deps });
      await flush();
      const bar = host.querySelector(".orv-termstatus")!;
      expect(bar.getAttribute("aria-label")).toBe("Terminal git status");
      expect(bar.querySelector(".orv-termstatus__main")?.textContent).toBe("main↑2 ↓1feature 2");
      expect(bar.querySelector(".orv-termstatus__worktree")?.hasAttribute("data-linked")).toBe(true);
      expect(bar.querySelector(".orv-termstatus__worktree")?.getAttribute("title")).toBe("Worktree: /wt/feature · 2 in this repo");
      expect(bar.querySelector(".orv-termstatus__changes")?.getAttribute("title")).toBe("See what changed in this worktree (3 file(s) on main)");
      expect(bar.querySelector(".orv-termstatus__pr")?.textContent).toBe("MR 1");
      expect(bar.querySelector(".orv-termstatus__pr")?.getAttribute("title")).toBe("open MR · gitlab");
      act(() => (bar.querySelector(".orv-termstatus__changes") as HTMLButtonElement).click());
      expect(document.querySelector(".orv-termdiff__note")?.textContent).toBe("Nothing changed in this worktree.");
    } finally {
      off();
    }
  });

  it("is not shown outside a repository or without git", async () => {
    const { deps } = setup(async () => ({ id: "s1", pid: 1, replay: null }));
    mount({ deps });
    await flush();
    expect(host.querySelector(".orv-termstatus")).toBeNull();
    const off = registerTerminalGitSource(source({ useRepoInfo: () => query({ isRepo: false, branch: null, ahead: 0, behind: 0, changed: 0 }) }));
    await flush();
    expect(host.querySelector(".orv-termstatus")).toBeNull();
    off();
  });
});

describe("pruning at start", () => {
  it("prunes once per page load, keeping the registry's ids", async () => {
    const shell = installFakeShell(async () => 2);
    localStorage.setItem("orvane:terminal-sessions:v1", JSON.stringify([]));
    root = createRoot(host);
    act(() =>
      root!.render(
        <>
          <PruneAtStart />
          <PruneAtStart />
        </>,
      ),
    );
    await flush();
    const prunes = shell.calls.filter((c) => c.cmd === "terminal_prune");
    expect(prunes).toHaveLength(1);
    expect(prunes[0].args).toMatchObject({ keepIds: [] });
    expect((prunes[0].args as { beforeMs: number }).beforeMs).toBeLessThanOrEqual(Date.now());
  });
});
