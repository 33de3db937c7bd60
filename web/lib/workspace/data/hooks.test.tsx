// The hooks: the open-note reload, the watch hook's restarts, and multi-folder data.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, type ReactNode } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { installFakeShell } from "@/lib/client/testing";

import { type FolderData, useMultiFolderData, useOpenNoteReload, useWorkspaceWatch } from "./hooks";
import { fake } from "./testing";

vi.mock("../api", async () => (await import("./testing")).fakeApiModule());

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let shell: ReturnType<typeof installFakeShell>;
let qc: QueryClient;
let host: HTMLDivElement;
let root: Root;

beforeEach(() => {
  fake.reset();
  shell = installFakeShell();
  qc = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  host = document.createElement("div");
  root = createRoot(host);
});

afterEach(() => {
  act(() => root.unmount());
  shell.uninstall();
  vi.useRealTimers();
});

const render = (node: ReactNode) => act(() => root.render(<QueryClientProvider client={qc}>{node}</QueryClientProvider>));
const watchCalls = () => shell.calls.filter((c) => c.cmd.startsWith("workspace_")).map((c) => `${c.cmd} ${(c.args as { root: string }).root}`);
const changed = () => act(() => shell.emit("workspace://changed", { root: "/ws" }));

describe("open-note reload", () => {
  function Editor({ body, onChange }: { body: string; onChange: (b: string) => void }) {
    useOpenNoteReload("/ws", "a.md", () => body, onChange);
    return null;
  }

  it("reads the note 250 ms after the last change and reports a body that differs from the editor's", async () => {
    vi.useFakeTimers();
    fake.addNote("/ws", "a.md", "on disk");
    const onChange = vi.fn();
    await render(<Editor body="on disk" onChange={onChange} />);
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(watchCalls()).toEqual(["workspace_watch /ws"]);

    // The same body (our own save's echo): read, nothing reported.
    changed();
    await act(() => vi.advanceTimersByTimeAsync(250));
    expect(fake.count("readNote")).toBe(1);
    expect(onChange).not.toHaveBeenCalled();

    // Changes restart the timer; one read after the last.
    fake.addNote("/ws", "a.md", "edited elsewhere");
    changed();
    await act(() => vi.advanceTimersByTimeAsync(200));
    changed();
    await act(() => vi.advanceTimersByTimeAsync(249));
    expect(fake.count("readNote")).toBe(1);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(fake.count("readNote")).toBe(2);
    expect(onChange).toHaveBeenCalledExactlyOnceWith("edited elsewhere");

    // A failed read is ignored.
    fake.failures.set("readNote", "note not found: a.md");
    changed();
    await act(() => vi.advanceTimersByTimeAsync(250));
    expect(onChange).toHaveBeenCalledTimes(1);

    // Unmounting clears a pending timer and releases the watch.
    changed();
    act(() => root.unmount());
    root = createRoot(host);
    await act(() => vi.advanceTimersByTimeAsync(1_000));
    expect(fake.count("readNote")).toBe(3);
    expect(watchCalls()).toEqual(["workspace_watch /ws", "workspace_unwatch /ws"]);
  });
});

describe("watch hook", () => {
  function Watcher({ roots }: { roots: string[] | string }) {
    useWorkspaceWatch(roots);
    return null;
  }

  it("restarts only when the set of roots changes", async () => {
    await render(<Watcher roots={["/b", "/a", ""]} />);
    await render(<Watcher roots={["/a/", "/b", "/a"]} />);
    await act(async () => {});
    expect(watchCalls()).toEqual(["workspace_watch /a", "workspace_watch /b"]);
    await render(<Watcher roots="/a" />);
    await act(async () => {});
    expect(watchCalls().slice(2)).toEqual(["workspace_unwatch /a", "workspace_unwatch /b", "workspace_watch /a"]);
  });
});

describe("multi-folder data", () => {
  it("gives each folder its data and readiness, and keeps the list's identity while nothing changed", async () => {
    fake.addNote("/one", "a.md");
    fake.addFile("/two", "b.png");
    const seen: FolderData[][] = [];
    function View(_: { tick: number }) {
      seen.push(
        useMultiFolderData(
          [
            { root: "/one", name: "One" },
            { root: "/two", name: "Two" },
          ],
          { withIndex: true },
        ),
      );
      return null;
    }
    await render(<View tick={0} />);
    await act(() => new Promise((r) => setTimeout(r, 20)));
    const ready = seen.at(-1)!;
    expect(ready.map((f) => [f.folder.name, f.ready, f.notes?.length, f.files?.length, Object.keys(f.index?.notes ?? {})])).toEqual([
      ["One", true, 1, 0, ["a.md"]],
      ["Two", true, 0, 1, []],
    ]);
    await render(<View tick={1} />);
    expect(seen.at(-1)).toBe(ready);
    await act(() => qc.invalidateQueries());
    // the refetched answers reach the view in the query cache's next batch
    await act(() => new Promise((r) => setTimeout(r, 20)));
    expect(seen.at(-1)).toBe(ready);
  });
});
