// Change watching: the desktop watch registry, the bridge's change socket, and the watcher that
// keeps listings fresh (coalescing, reruns, the self-write window).
import { QueryClient, QueryObserver, type QueryKey } from "@tanstack/react-query";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { installFakeShell } from "@/lib/client/testing";

import { workspaceKeys as keys } from "./keys";

type Watch = typeof import("./watch");
type SelfWrite = typeof import("./selfWrite");

let w: Watch;
let sw: SelfWrite;
let shell: ReturnType<typeof installFakeShell>;
/** Answers of the watch commands a test holds open, by command. */
let hold: Partial<Record<string, Promise<unknown>>>;

const flush = async () => {
  for (let i = 0; i < 10; i++) await Promise.resolve();
};
const watchCalls = () =>
  shell.calls.filter((c) => c.cmd.startsWith("workspace_")).map((c) => `${c.cmd.replace("workspace_", "")} ${(c.args as { root: string }).root}`);
const emit = (payload: unknown) => shell.emit("workspace://changed", payload);

beforeEach(async () => {
  vi.resetModules();
  hold = {};
  shell = installFakeShell(async (cmd) => {
    const held = hold[cmd];
    if (held) {
      delete hold[cmd];
      await held;
    }
    return null;
  });
  w = await import("./watch");
  sw = await import("./selfWrite");
});

afterEach(() => {
  shell.uninstall();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  localStorage.clear();
});

function deferred() {
  let resolve!: () => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<void>((res, rej) => ((resolve = res), (reject = rej)));
  return { promise, resolve, reject };
}

describe("desktop watch registry", () => {
  it("shares one back-end watch between written forms of a root; only the last unsubscribe unwatches", async () => {
    const heard: string[] = [];
    const u1 = await w.subscribeRoot("/ws/Notes", () => heard.push("one"));
    const u2 = await w.subscribeRoot("/ws/Notes/", () => heard.push("two"));
    const u3 = await w.subscribeRoot("/ws/notes", () => heard.push("lower"));
    expect(watchCalls()).toEqual(["watch /ws/Notes", "watch /ws/notes"]);

    emit({ root: "/ws/Notes//" });
    expect(heard).toEqual(["one", "two"]);
    emit(null);
    expect(heard.slice(2).sort()).toEqual(["lower", "one", "two"]);

    u1();
    u1();
    await flush();
    heard.length = 0;
    emit({ root: "/ws/Notes" });
    expect(heard).toEqual(["two"]);
    expect(watchCalls()).toHaveLength(2);

    u2();
    u3();
    await flush();
    expect(watchCalls().slice(2)).toEqual(["unwatch /ws/Notes", "unwatch /ws/notes"]);
    expect(shell.unlistened).toEqual([]);
  });

  it("never lets watch and unwatch of a root reach the back end out of order", async () => {
    const unwatch = deferred();
    hold.workspace_unwatch = unwatch.promise;
    const u1 = await w.subscribeRoot("/ws", () => {});
    u1();
    const second = w.subscribeRoot("/ws/", () => {});
    await flush();
    expect(watchCalls()).toEqual(["watch /ws", "unwatch /ws"]);
    unwatch.resolve();
    const u2 = await second;
    expect(watchCalls()).toEqual(["watch /ws", "unwatch /ws", "watch /ws/"]);

    // Rapid cycles stay strictly alternating, each unwatch with the form its watch was given.
    u2();
    const u3 = await w.subscribeRoot("/ws", () => {});
    u3();
    await flush();
    expect(watchCalls().slice(3)).toEqual(["unwatch /ws/", "watch /ws", "unwatch /ws"]);
  });

  it("ignores failures of the watch commands", async () => {
    shell = installFakeShell(async () => {
      throw "watcher failed";
    });
    vi.resetModules();
    w = await import("./watch");
    const heard: unknown[] = [];
    const u = await w.subscribeRoot("/ws", (p) => heard.push(p));
    emit({ root: "/ws" });
    u();
    await flush();
    expect(heard).toEqual([{ root: "/ws" }]);
    expect(watchCalls()).toEqual(["watch /ws", "unwatch /ws"]);
  });

  it("tells once per root, in the UI language, that a root is watched only in part", async () => {
    const toasts = await import("@/lib/workspace/store/toasts");
    const heard: unknown[] = [];
    await w.subscribeRoot("/ws/Big", (p) => heard.push(p));
    await w.subscribeRoot("/ws/Other", () => {});
    emit({ root: "/ws/Big" });
    expect(toasts.currentToasts()).toEqual([]);
    emit({ partial: true, root: "/ws/Big" });
    emit({ partial: true, root: "/ws/Big/" });
    const notices = toasts.currentToasts();
    expect(notices).toHaveLength(1);
    expect(notices[0]).toMatchObject({ kind: "notice" });
    expect((notices[0] as { message: string }).message).toMatch(/more subfolders than the system lets ORVANE watch/);
    // The partial event is a change like any other for the subscribers.
    expect(heard).toEqual([{ root: "/ws/Big" }, { partial: true, root: "/ws/Big" }, { partial: true, root: "/ws/Big/" }]);
    emit({ partial: true, root: "/ws/Other" });
    expect(toasts.currentToasts()).toHaveLength(2);
  });
});

describe("bridge change socket", () => {
  class FakeSocket extends EventTarget {
    static all: FakeSocket[] = [];
    onmessage: ((m: { data: unknown }) => void) | null = null;
    closed = false;
    constructor(readonly url: string) {
      super();
      FakeSocket.all.push(this);
      setTimeout(() => this.dispatchEvent(new Event("open")), 0);
    }
    close() {
      this.closed = true;
    }
  }

  it("opens the socket with root and token, calls back per message, closes on unsubscribe", async () => {
    shell.uninstall();
    FakeSocket.all = [];
    vi.stubGlobal("WebSocket", FakeSocket);
    localStorage.setItem("orvane:bridge", JSON.stringify({ url: "http://127.0.0.1:9", token: "t&k" }));
    const heard: unknown[] = [];
    const u = await w.subscribeRoot("/home/me/My notes", (p) => heard.push(p));
    const [socket] = FakeSocket.all;
    expect(socket.url).toBe("ws://127.0.0.1:9/api/watch?root=%2Fhome%2Fme%2FMy%20notes&token=t%26k");
    socket.onmessage!({ data: '{"root":"/home/me/My notes"}' });
    socket.onmessage!({ data: "ping" });
    expect(heard).toEqual([{ root: "/home/me/My notes" }, "ping"]);
    u();
    expect(socket.closed).toBe(true);

    // The browser's own root and a missing connection watch nothing.
    await (
      await w.subscribeRoot("browser", () => {})
    )();
    localStorage.clear();
    await (
      await w.subscribeRoot("/ws", () => {})
    )();
    expect(FakeSocket.all).toHaveLength(1);
  });
});

describe("keeping listings fresh", () => {
  let qc: QueryClient;
  let fetches: Map<string, number>;
  let gate: Promise<void> | null;
  const observers: Array<() => void> = [];

  /** An active listing query under `key` that counts its fetches. */
  function listing(key: QueryKey) {
    const name = JSON.stringify(key);
    const observer = new QueryObserver(qc, {
      queryKey: key,
      staleTime: Infinity,
      queryFn: async () => {
        fetches.set(name, (fetches.get(name) ?? 0) + 1);
        if (gate) await gate;
        return [];
      },
    });
    observers.push(observer.subscribe(() => {}));
  }
  const count = (key: QueryKey) => (fetches.get(JSON.stringify(key)) ?? 0) - 1; // minus the first fetch

  beforeEach(async () => {
    vi.useFakeTimers({ now: 100_000 });
    qc = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    fetches = new Map();
    gate = null;
    listing(keys.noteList("/ws/Notes"));
    await vi.advanceTimersByTimeAsync(10);
  });

  afterEach(() => {
    for (const u of observers.splice(0)) u();
  });

  async function watching(roots: string[]) {
    const stop = w.watchRoots(qc, roots);
    await vi.advanceTimersByTimeAsync(0);
    return stop;
  }

  it("keeps a watched root's listings fresh on use (opening a note asks for no listing), until the watch stops", async () => {
    const { workspaceQueries } = await import("./queries");
    const stale = (root: string) =>
      [workspaceQueries.noteList(root), workspaceQueries.fileList(root), workspaceQueries.folderList(root), workspaceQueries.linkIndex(root)].map((q) =>
        (q.staleTime as () => number)(),
      );
    expect(stale("/ws/Notes")).toEqual([0, 0, 0, 60_000]);
    const stop = await watching(["/ws/Notes"]);
    await vi.advanceTimersByTimeAsync(0);
    expect(stale("/ws/Notes/")).toEqual([Infinity, Infinity, Infinity, Infinity]);
    expect(stale("/ws/Other")).toEqual([0, 0, 0, 60_000]);
    stop();
    expect(stale("/ws/Notes")).toEqual([0, 0, 0, 60_000]);
  });

  it("coalesces a burst of outside changes into one refresh after 500 ms of quiet", async () => {
    const stop = await watching(["/ws/Notes"]);
    for (let i = 0; i < 20; i++) {
      if (i > 0) await vi.advanceTimersByTimeAsync(15);
      emit({ root: "/ws/Notes" });
    }
    await vi.advanceTimersByTimeAsync(499);
    expect(count(keys.noteList("/ws/Notes"))).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(count(keys.noteList("/ws/Notes"))).toBe(1);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(count(keys.noteList("/ws/Notes"))).toBe(1);
    stop();
  });

  it("refreshes every written form of the root (case kept) and every listing kind", async () => {
    for (const key of [
      keys.noteList("/ws/Notes/"),
      keys.linkIndex("/ws/Notes"),
      keys.fileList("/ws/Notes"),
      keys.folderList("/ws/Notes"),
      keys.noteList("/ws/notes"),
      keys.note("/ws/Notes", "a.md"),
      keys.fileData("/ws/Notes", "a.png"),
    ])
      listing(key);
    await vi.advanceTimersByTimeAsync(10);
    const stop = await watching(["/ws/Notes/", "", "/ws/Notes"]);
    expect(watchCalls()).toEqual(["watch /ws/Notes/"]);
    emit({ root: "/ws/Notes" });
    await vi.advanceTimersByTimeAsync(600);
    const refreshed = [...fetches.entries()]
      .filter(([, n]) => n > 1)
      .map(([k]) => k)
      .sort();
    expect(refreshed).toEqual(
      [keys.noteList("/ws/Notes"), keys.noteList("/ws/Notes/"), keys.linkIndex("/ws/Notes"), keys.fileList("/ws/Notes"), keys.folderList("/ws/Notes")]
        .map((k) => JSON.stringify(k))
        .sort(),
    );
    stop();
  });

  it("folds changes during a refresh into one rerun after it", async () => {
    const stop = await watching(["/ws/Notes"]);
    const slow = deferred();
    gate = slow.promise;
    emit({ root: "/ws/Notes" });
    await vi.advanceTimersByTimeAsync(500);
    expect(count(keys.noteList("/ws/Notes"))).toBe(1); // running
    for (let i = 0; i < 3; i++) {
      emit({ root: "/ws/Notes" });
      await vi.advanceTimersByTimeAsync(600);
    }
    expect(count(keys.noteList("/ws/Notes"))).toBe(1); // still the one refresh
    gate = null;
    slow.resolve();
    await vi.advanceTimersByTimeAsync(499);
    expect(count(keys.noteList("/ws/Notes"))).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(count(keys.noteList("/ws/Notes"))).toBe(2);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(count(keys.noteList("/ws/Notes"))).toBe(2);
    stop();
  });

  it.each([
    // [case, own writes at (ms), changes at (ms), refreshes by (ms) → count]
    [
      "the echo of an own save refreshes nothing inside the window, then looks once",
      [0],
      [30, 400, 1_500],
      [
        [1_999, 0],
        [2_000, 1],
        [8_000, 1],
      ],
    ],
    [
      "an outside change while the user keeps saving is picked up when the first window ends",
      [0, 700, 1_400, 2_100, 2_800, 3_500, 4_200],
      [300],
      [
        [1_999, 0],
        [2_000, 1],
        [8_000, 1],
      ],
    ],
    [
      "a change after the window is an ordinary outside change",
      [0],
      [2_000],
      [
        [2_499, 0],
        [2_500, 1],
      ],
    ],
  ] as const)("self-write window: %s", async (_case, writes, changes, expectations) => {
    const stop = await watching(["/ws/Notes"]);
    const start = Date.now();
    const events = [...writes.map((t) => [t, "write"] as const), ...changes.map((t) => [t, "change"] as const)].sort((a, b) => a[0] - b[0]);
    let at = 0;
    const runTo = async (t: number) => {
      for (; events.length && events[0][0] <= t; ) {
        const [when, what] = events.shift()!;
        await vi.advanceTimersByTimeAsync(when - at);
        at = when;
        if (what === "write") sw.markSelfWrite();
        else emit({ root: "/ws/Notes" });
      }
      await vi.advanceTimersByTimeAsync(t - at);
      at = t;
    };
    expect(Date.now()).toBe(start);
    for (const [by, n] of expectations) {
      await runTo(by);
      expect([by, count(keys.noteList("/ws/Notes"))]).toEqual([by, n]);
    }
    stop();
  });

  it("holds refreshes while a run of own writes goes on, then looks once at the end of the window after it", async () => {
    const stop = await watching(["/ws/Notes"]);
    const end = sw.beginOwnWrites();
    const nested = sw.beginOwnWrites();
    // echoes of the run's saves, and an outside change long after the window of the first
    for (let t = 0; t < 6_000; t += 250) {
      sw.markSelfWrite();
      emit({ root: "/ws/Notes" });
      await vi.advanceTimersByTimeAsync(250);
    }
    await vi.advanceTimersByTimeAsync(3_000);
    emit({ root: "/ws/Notes" });
    await vi.advanceTimersByTimeAsync(3_000);
    expect(count(keys.noteList("/ws/Notes"))).toBe(0);
    nested();
    end();
    end(); // only the first call ends the run
    await vi.advanceTimersByTimeAsync(1_900);
    expect(count(keys.noteList("/ws/Notes"))).toBe(0);
    await vi.advanceTimersByTimeAsync(200);
    expect(count(keys.noteList("/ws/Notes"))).toBe(1);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(count(keys.noteList("/ws/Notes"))).toBe(1);

    // a watch stopped while its refresh waits does not refresh when the run ends
    const again = sw.beginOwnWrites();
    emit({ root: "/ws/Notes" });
    await vi.advanceTimersByTimeAsync(3_000);
    stop();
    again();
    await vi.advanceTimersByTimeAsync(3_000);
    expect(count(keys.noteList("/ws/Notes"))).toBe(1);
  });

  it("stops on unmount: pending refreshes are dropped and the watch is released", async () => {
    const stop = await watching(["/ws/Notes"]);
    emit({ root: "/ws/Notes" });
    await vi.advanceTimersByTimeAsync(200);
    stop();
    await vi.advanceTimersByTimeAsync(2_000);
    expect(count(keys.noteList("/ws/Notes"))).toBe(0);
    expect(watchCalls()).toEqual(["watch /ws/Notes", "unwatch /ws/Notes"]);

    // A subscription that completes only after unmount is released at once.
    const held = deferred();
    hold.workspace_watch = held.promise;
    const stop2 = w.watchRoots(qc, ["/ws/Other"]);
    stop2();
    held.resolve();
    await vi.advanceTimersByTimeAsync(0);
    expect(watchCalls().slice(2)).toEqual(["watch /ws/Other", "unwatch /ws/Other"]);
  });
});
