import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { dispatchStoreChange } from "@/lib/client";
import { installFakeShell } from "@/lib/client/testing";
import { createFakeWorkspace, envelopeText } from "./testing";

const fake = vi.hoisted(() => ({ ws: null as unknown as ReturnType<typeof createFakeWorkspace> }));
vi.mock("@/lib/workspace/api", () => ({ getWorkspaceApi: (root: string) => fake.ws.api(root) }));
const selfWrite = vi.hoisted(() => ({ markSelfWrite: vi.fn() }));
vi.mock("@/lib/workspace/data/selfWrite", () => selfWrite);

import { encodeEnvelope, isNewer, isOtherVersion, readEnvelope } from "./envelope";
import { GENERIC_SYNC_FILES, type StoreSyncSpec, passThrough, registerSyncCoercion, registerSyncedFile, syncedFiles, withCoercions } from "./files";
import { failingPushes, pushRetryDelay, subscribeFailingPushes } from "./pushFailures";
import { readSyncStamp, syncStampKey } from "./stamps";
import { startStoreSync } from "./storeSync";
import { startWorkspaceSync } from "./workspaceSync";

const ROOT = "/home/u/Notes";
const FAV = ".orvane/favorites.json";
const favorites = GENERIC_SYNC_FILES.find((f) => f.relPath === FAV)!;
const favKey = `orvane:favorites:${ROOT}`;
const favStamp = syncStampKey(FAV, ROOT);

/** Keeps arrays of strings only: a stand-in for an owner's coercion. */
const coerceList = (p: unknown) => (Array.isArray(p) ? p.filter((x) => typeof x === "string") : []);
const favSpec: StoreSyncSpec = { ...favorites, coerce: coerceList };

function appliedSpy(name = "orvane:favorites-applied") {
  const seen: string[] = [];
  const on = (e: Event) => seen.push((e as CustomEvent<{ root: string }>).detail.root);
  window.addEventListener(name, on);
  return { seen, off: () => window.removeEventListener(name, on) };
}

const flush = () => vi.advanceTimersByTimeAsync(0);
const NOW = 1_700_000_000_000;
const DAY = 24 * 60 * 60 * 1000;

/** Every synchronisation a test starts is stopped after it, even when the test fails. */
const running: Array<() => void> = [];
function start(root: string, spec: StoreSyncSpec) {
  const sync = startStoreSync(root, spec);
  running.push(sync.stop);
  return sync;
}

beforeEach(() => {
  fake.ws = createFakeWorkspace();
  localStorage.clear();
  selfWrite.markSelfWrite.mockClear();
  vi.useFakeTimers({ now: NOW });
});
afterEach(() => {
  running.splice(0).forEach((stop) => stop());
  vi.useRealTimers();
});

describe("envelope", () => {
  const id = (p: unknown) => p;
  it.each([
    ["valid", envelopeText(5, [1]), { updatedAt: 5, device: "web", payload: [1] }],
    ["device not text is dropped", JSON.stringify({ version: 1, updatedAt: 5, device: 3, data: 1 }), { updatedAt: 5, payload: 1 }],
    ["version 2", JSON.stringify({ version: 2, updatedAt: 5, data: 1 }), null],
    ["version as text", JSON.stringify({ version: "1", updatedAt: 5, data: 1 }), null],
    ["updatedAt as text", JSON.stringify({ version: 1, updatedAt: "5", data: 1 }), null],
    ["updatedAt missing", JSON.stringify({ version: 1, data: 1 }), null],
    ["an array", "[1]", null],
    ["not JSON", "<<<<<<< HEAD", null],
    ["a stamp one day ahead", envelopeText(NOW + DAY, 1), { updatedAt: NOW + DAY, device: "web", payload: 1 }],
    [
      "a stamp more than a day ahead, as now",
      envelopeText(NOW + DAY + 1, 1),
      { updatedAt: NOW, device: "web", payload: 1, clampedFrom: NOW + DAY + 1 },
    ],
    ["a stamp of 1e300, as now", envelopeText(1e300, 1), { updatedAt: NOW, device: "web", payload: 1, clampedFrom: 1e300 }],
  ])("reads %s", (_, text, expected) => {
    expect(readEnvelope(text, id, ROOT)).toEqual(expected);
  });

  it("passes the payload through the coercion with the root, also under another member", () => {
    const coerce = vi.fn(() => "fixed");
    const text = JSON.stringify({ version: 1, updatedAt: 1, device: "desktop", inbox: [1] });
    expect(readEnvelope(text, coerce, ROOT, "inbox")?.payload).toBe("fixed");
    expect(coerce).toHaveBeenCalledWith([1], ROOT);
  });

  it("writes members in order with 2-space indentation and one newline; device follows the shell", () => {
    expect(encodeEnvelope(7, { a: 1 })).toBe('{\n  "version": 1,\n  "updatedAt": 7,\n  "device": "web",\n  "data": {\n    "a": 1\n  }\n}\n');
    const shell = installFakeShell();
    try {
      expect(JSON.parse(encodeEnvelope(7, undefined))).toEqual({ version: 1, updatedAt: 7, device: "desktop", data: null });
    } finally {
      shell.uninstall();
    }
  });

  it.each([
    [{ version: 2, updatedAt: 1 }, true],
    [{ version: 0 }, true],
    [{ version: 1, updatedAt: 1 }, false],
    [{ data: 1 }, false],
    ["not json", false],
  ])("another format version: %j → %s", (value, expected) => {
    expect(isOtherVersion(typeof value === "string" ? value : JSON.stringify(value))).toBe(expected);
  });

  it.each([
    [5, null, true],
    [0, null, false],
    [5, 4, true],
    [5, 5, false],
    [5, 6, false],
  ])("updatedAt %d newer than stamp %s: %s", (updatedAt, stamp, expected) => {
    expect(isNewer({ updatedAt }, stamp)).toBe(expected);
  });
});

describe("sync stamps", () => {
  it("uses the relPath and the root in its key", () => {
    expect(favStamp).toBe(`orvane:meta-sync:.orvane/favorites.json:${ROOT}`);
  });
  it.each([
    ["1700000000000", 1700000000000],
    ["12.5", 12.5],
    ["", null],
    ["  ", null],
    ["abc", null],
    ["Infinity", null],
    [String(NOW + DAY), NOW + DAY],
    ["1e300", null],
    [String(NOW + DAY + 1), null],
    [null, null],
  ])("reads %j as %s", (text, expected) => {
    if (text != null) localStorage.setItem(favStamp, text);
    expect(readSyncStamp(FAV, ROOT)).toBe(expected);
  });
});

describe("pull", () => {
  it.each([
    ["no stamp yet: any valid file is newer", null, envelopeText(100, ["a.md"]), true],
    ["older stamp", "99", envelopeText(100, ["a.md"]), true],
    ["same stamp (this device wrote it)", "100", envelopeText(100, ["a.md"]), false],
    ["newer stamp", "101", envelopeText(100, ["a.md"]), false],
    ["unreadable stamp counts as absent", "x", envelopeText(100, ["a.md"]), true],
    ["version 2", null, JSON.stringify({ version: 2, updatedAt: 100, data: ["a.md"] }), false],
    ["not JSON", null, "{", false],
    ["no file", null, undefined, false],
  ])("%s", async (_, stamp, file, applies) => {
    localStorage.setItem(favKey, JSON.stringify(["local.md"]));
    if (stamp != null) localStorage.setItem(favStamp, stamp);
    if (file !== undefined) fake.ws.put(ROOT, FAV, file);
    const applied = appliedSpy();
    const sync = start(ROOT, favSpec);
    await flush();
    sync.stop();
    applied.off();
    expect(JSON.parse(localStorage.getItem(favKey)!)).toEqual(applies ? ["a.md"] : ["local.md"]);
    expect(applied.seen).toEqual(applies ? [ROOT] : []);
    if (applies) expect(localStorage.getItem(favStamp)).toBe("100");
  });

  it("stores the coerced payload", async () => {
    fake.ws.put(ROOT, FAV, envelopeText(100, ["a.md", 3, null]));
    const sync = start(ROOT, favSpec);
    await flush();
    sync.stop();
    expect(JSON.parse(localStorage.getItem(favKey)!)).toEqual(["a.md"]);
  });

  it("applies nothing once stopped while the read was under way", async () => {
    fake.ws.put(ROOT, FAV, envelopeText(100, ["a.md"]));
    const sync = start(ROOT, favSpec);
    sync.stop();
    await flush();
    expect(localStorage.getItem(favKey)).toBeNull();
    expect(readSyncStamp(FAV, ROOT)).toBeNull();
  });

  it("pulls on focus only when 30 s have passed since the last pull", async () => {
    const sync = start(ROOT, favSpec);
    await flush();
    expect(fake.ws.reads).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(20_000);
    window.dispatchEvent(new Event("focus"));
    await flush();
    expect(fake.ws.reads).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(11_000);
    fake.ws.put(ROOT, FAV, envelopeText(Date.now(), ["b.md"]));
    window.dispatchEvent(new Event("focus"));
    await flush();
    expect(fake.ws.reads).toHaveLength(2);
    expect(JSON.parse(localStorage.getItem(favKey)!)).toEqual(["b.md"]);
    // the focus pull resets the interval
    await vi.advanceTimersByTimeAsync(10_000);
    window.dispatchEvent(new Event("focus"));
    await flush();
    expect(fake.ws.reads).toHaveLength(2);
    sync.stop();
    await vi.advanceTimersByTimeAsync(60_000);
    window.dispatchEvent(new Event("focus"));
    await flush();
    expect(fake.ws.reads).toHaveLength(2);
  });
});

describe("push", () => {
  const change = (root = ROOT) => dispatchStoreChange("orvane:favorites-changed", root);

  it("coalesces a burst of changes into one write 800 ms after the last, then stamps it", async () => {
    const sync = start(ROOT, favSpec);
    await flush();
    for (let i = 0; i < 10; i++) {
      localStorage.setItem(favKey, JSON.stringify([`n${i}.md`, 7]));
      change();
      await vi.advanceTimersByTimeAsync(50);
    }
    await vi.advanceTimersByTimeAsync(749);
    expect(fake.ws.writes).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(fake.ws.writes).toHaveLength(1);
    const at = Date.now();
    expect(fake.ws.writes[0]).toEqual({ root: ROOT, relPath: FAV, text: encodeEnvelope(at, ["n9.md"], "web") });
    expect(readSyncStamp(FAV, ROOT)).toBe(at);
    expect(selfWrite.markSelfWrite).toHaveBeenCalledTimes(1);
    sync.stop();
  });

  it("does not re-apply its own write on the next pull", async () => {
    const applied = appliedSpy();
    const sync = start(ROOT, favSpec);
    await flush();
    localStorage.setItem(favKey, JSON.stringify(["mine.md"]));
    change();
    await vi.advanceTimersByTimeAsync(800);
    await vi.advanceTimersByTimeAsync(30_000);
    window.dispatchEvent(new Event("focus"));
    await flush();
    expect(fake.ws.reads.filter((r) => r.relPath === FAV).length).toBeGreaterThanOrEqual(2);
    expect(applied.seen).toEqual([]);
    applied.off();
    sync.stop();
  });

  it("pushes the coercion's default for an unreadable local copy", async () => {
    localStorage.setItem(favKey, "{not json");
    const sync = start(ROOT, favSpec);
    change();
    await vi.advanceTimersByTimeAsync(800);
    expect(JSON.parse(fake.ws.text(ROOT, FAV)!).data).toEqual([]);
    sync.stop();
  });

  it("never overwrites a file of another format version, but repairs a damaged one", async () => {
    const newer = JSON.stringify({ version: 2, updatedAt: 1, data: { future: true } });
    fake.ws.put(ROOT, FAV, newer);
    const applied = appliedSpy();
    const sync = start(ROOT, favSpec);
    await flush();
    localStorage.setItem(favKey, JSON.stringify(["mine.md"]));
    change();
    await vi.advanceTimersByTimeAsync(800);
    expect(fake.ws.text(ROOT, FAV)).toBe(newer);
    expect(applied.seen).toEqual([]);
    expect(readSyncStamp(FAV, ROOT)).toBeNull();

    fake.ws.put(ROOT, FAV, "<<<<<<< HEAD\n");
    change();
    await vi.advanceTimersByTimeAsync(800);
    expect(JSON.parse(fake.ws.text(ROOT, FAV)!)).toMatchObject({ version: 1, data: ["mine.md"] });
    applied.off();
    sync.stop();
  });

  it("keeps the stamp on a failed write and pushes again on the next change", async () => {
    localStorage.setItem(favStamp, "5");
    fake.ws.readOnly.add(ROOT);
    const sync = start(ROOT, favSpec);
    change();
    await vi.advanceTimersByTimeAsync(800);
    expect(readSyncStamp(FAV, ROOT)).toBe(5);
    fake.ws.readOnly.delete(ROOT);
    change();
    await vi.advanceTimersByTimeAsync(800);
    expect(fake.ws.writes).toHaveLength(1);
    expect(readSyncStamp(FAV, ROOT)).toBe(Date.now());
    sync.stop();
  });

  it("ignores changes of other roots and drops a pending push when stopped", async () => {
    const sync = start(ROOT, favSpec);
    change(`${ROOT}/`);
    change("/other");
    await vi.advanceTimersByTimeAsync(800);
    expect(fake.ws.writes).toHaveLength(0);
    change();
    await vi.advanceTimersByTimeAsync(400);
    sync.stop();
    change();
    await vi.advanceTimersByTimeAsync(2_000);
    expect(fake.ws.writes).toHaveLength(0);
  });
});

describe("a file stamped in the far future", () => {
  const change = () => dispatchStoreChange("orvane:favorites-changed", ROOT);
  const fileData = () => JSON.parse(fake.ws.text(ROOT, FAV)!) as { updatedAt: number; data: unknown };
  /** Another device's write of the file, at its own (correct) clock. */
  const otherDeviceWrites = (data: string[]) => fake.ws.put(ROOT, FAV, envelopeText(Date.now(), data));
  const focusPull = async () => {
    await vi.advanceTimersByTimeAsync(30_000);
    window.dispatchEvent(new Event("focus"));
    await flush();
  };

  it("is applied once, stops no later pull, and the other device's entry survives", async () => {
    const far = envelopeText(1e300, ["x.md"]);
    fake.ws.put(ROOT, FAV, far);
    const applied = appliedSpy();
    start(ROOT, favSpec);
    await flush();
    expect(JSON.parse(localStorage.getItem(favKey)!)).toEqual(["x.md"]);
    expect(readSyncStamp(FAV, ROOT)).toBe(NOW);
    // read as written now, it is not applied again at the next pulls, nor written
    await focusPull();
    await focusPull();
    expect(applied.seen).toEqual([ROOT]);
    expect(fake.ws.text(ROOT, FAV)).toBe(far);

    otherDeviceWrites(["x.md", "b.md"]);
    await focusPull();
    expect(applied.seen).toEqual([ROOT, ROOT]);
    localStorage.setItem(favKey, JSON.stringify([...JSON.parse(localStorage.getItem(favKey)!), "a.md"]));
    change();
    await vi.advanceTimersByTimeAsync(800);
    expect(fileData()).toMatchObject({ updatedAt: Date.now(), data: ["x.md", "b.md", "a.md"] });
    applied.off();
  });

  it("no longer holds back a device that took its stamp before", async () => {
    localStorage.setItem(favStamp, "1e300");
    localStorage.setItem(favKey, JSON.stringify(["x.md"]));
    otherDeviceWrites(["x.md", "b.md"]);
    start(ROOT, favSpec);
    await flush();
    expect(JSON.parse(localStorage.getItem(favKey)!)).toEqual(["x.md", "b.md"]);
    expect(readSyncStamp(FAV, ROOT)).toBe(NOW);
    expect(fake.ws.writes).toHaveLength(0);
  });
});

describe("failed pushes", () => {
  const change = () => dispatchStoreChange("orvane:favorites-changed", ROOT);
  /** The pushes tried so far: each reads the file before it writes, after the one pull at start. */
  const tries = () => fake.ws.reads.filter((r) => r.relPath === FAV).length - 1;
  function noticeSpy() {
    let shown = 0;
    const off = subscribeFailingPushes(() => shown++);
    return { shown: () => shown, off };
  }

  it("are retried after 2, 4, 8 … s up to 60 s", () => {
    expect([1, 2, 3, 4, 5, 6, 7, 20].map(pushRetryDelay)).toEqual([2_000, 4_000, 8_000, 16_000, 32_000, 60_000, 60_000, 60_000]);
  });

  it("show the notice once, at the third failure in a row, until a push succeeds", async () => {
    fake.ws.readOnly.add(ROOT);
    const notice = noticeSpy();
    start(ROOT, favSpec);
    await flush();
    localStorage.setItem(favKey, JSON.stringify(["mine.md"]));
    change();
    await vi.advanceTimersByTimeAsync(800);
    expect(tries()).toBe(1);
    await vi.advanceTimersByTimeAsync(1_999);
    expect(tries()).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect([tries(), failingPushes().length]).toEqual([2, 0]);
    await vi.advanceTimersByTimeAsync(4_000);
    expect(tries()).toBe(3);
    expect(failingPushes()).toEqual([{ root: ROOT, relPath: FAV }]);
    expect(notice.shown()).toBe(1);
    // later failures, of retries and of new changes, do not show it again
    await vi.advanceTimersByTimeAsync(8_000 + 16_000);
    change();
    await vi.advanceTimersByTimeAsync(800);
    expect(tries()).toBe(6);
    expect(notice.shown()).toBe(1);
    expect(fake.ws.writes).toHaveLength(0);
    expect(readSyncStamp(FAV, ROOT)).toBeNull();

    fake.ws.readOnly.delete(ROOT);
    await vi.advanceTimersByTimeAsync(pushRetryDelay(6));
    expect(tries()).toBe(7);
    expect(JSON.parse(fake.ws.text(ROOT, FAV)!).data).toEqual(["mine.md"]);
    expect(readSyncStamp(FAV, ROOT)).toBe(Date.now());
    expect(failingPushes()).toEqual([]);
    expect(notice.shown()).toBe(2);
    // nothing more is retried once a push succeeded
    await vi.advanceTimersByTimeAsync(300_000);
    expect(tries()).toBe(7);
    notice.off();
  });

  it("count again from one after a success, and end with the synchronisation", async () => {
    fake.ws.readOnly.add(ROOT);
    const sync = start(ROOT, favSpec);
    await flush();
    change();
    await vi.advanceTimersByTimeAsync(800 + 2_000);
    fake.ws.readOnly.delete(ROOT);
    await vi.advanceTimersByTimeAsync(4_000);
    expect(fake.ws.writes).toHaveLength(1);
    fake.ws.readOnly.add(ROOT);
    change();
    await vi.advanceTimersByTimeAsync(800 + 2_000);
    expect(tries()).toBe(5);
    expect(failingPushes()).toEqual([]);
    await vi.advanceTimersByTimeAsync(4_000);
    expect(failingPushes()).toHaveLength(1);
    sync.stop();
    expect(failingPushes()).toEqual([]);
    await vi.advanceTimersByTimeAsync(300_000);
    expect(tries()).toBe(6);
  });
});

describe("the workspace", () => {
  it("starts the frame's files, then the registered ones in order, with the owners' coercions", async () => {
    const coerceTasks = vi.fn((p: unknown) => (Array.isArray(p) ? p.filter((x) => typeof x === "string") : []));
    running.push(
      registerSyncedFile({ name: "tasks.json", keyPrefix: "orvane:workspace-tasks:", store: "tasks", coerce: coerceTasks }),
      registerSyncedFile({ name: "shares.json", keyPrefix: "orvane:shared:", store: "shares" }),
    );
    fake.ws.put(ROOT, FAV, envelopeText(100, ["a.md", 1]));
    fake.ws.put(ROOT, ".orvane/tasks.json", envelopeText(100, ["t", 2]));
    fake.ws.put(ROOT, ".orvane/shares.json", envelopeText(100, [{ id: "s" }]));
    const stop = startWorkspaceSync(ROOT, { [FAV]: coerceList });
    running.push(stop);
    await flush();
    expect(GENERIC_SYNC_FILES.map((f) => f.relPath)).toEqual([".orvane/workspace.json", FAV]);
    expect(fake.ws.reads.slice(0, 4).map((r) => r.relPath)).toEqual([".orvane/workspace.json", FAV, ".orvane/tasks.json", ".orvane/shares.json"]);
    expect(JSON.parse(localStorage.getItem(favKey)!)).toEqual(["a.md"]);
    expect(JSON.parse(localStorage.getItem(`orvane:workspace-tasks:${ROOT}`)!)).toEqual(["t"]);
    expect(JSON.parse(localStorage.getItem(`orvane:shared:${ROOT}`)!)).toEqual([{ id: "s" }]);
    // a codec's repair is written back; a file mirrored as it is is not
    await flush();
    expect(fake.ws.writes.map((w) => [w.relPath, JSON.parse(w.text).data])).toEqual([[".orvane/tasks.json", ["t"]]]);
    stop();
    expect(passThrough(undefined, ROOT)).toBeNull();
  });

  it("replaces a registered file in its place, takes it back, and keeps the older coercion seam", () => {
    const paths = () => syncedFiles().map((f) => f.relPath.replace(".orvane/", ""));
    const offA = registerSyncedFile({ name: "a.json", keyPrefix: "k:a:", store: "a" });
    const offB = registerSyncedFile({ name: "b.json", keyPrefix: "k:b:", store: "b" });
    const offA2 = registerSyncedFile({ name: "a.json", keyPrefix: "k:a2:", store: "a2" });
    // the frame's own files are not replaced
    const offFav = registerSyncedFile({ name: "favorites.json", keyPrefix: "k:f:", store: "f" });
    expect(paths()).toEqual(["workspace.json", "favorites.json", "a.json", "b.json"]);
    const a = syncedFiles()[2];
    expect([a.localKey(ROOT), a.changedEvent, a.appliedEvent, a.pushRepairs]).toEqual([`k:a2:${ROOT}`, "orvane:a2-changed", "orvane:a2-applied", undefined]);
    expect(syncedFiles()[1].localKey(ROOT)).toBe(favKey);
    offA(); // the replaced registration takes nothing back
    expect(paths()).toContain("a.json");
    const offCoerce = registerSyncCoercion(".orvane/b.json", coerceList);
    expect(withCoercions().find((f) => f.relPath === ".orvane/b.json")).toMatchObject({ coerce: coerceList, pushRepairs: true });
    [offA2, offB, offFav, offCoerce].forEach((off) => off());
    expect(paths()).toEqual(["workspace.json", "favorites.json"]);
  });

  it.each(["browser", ""])("synchronises nothing for the root %j", async (root) => {
    const stop = startWorkspaceSync(root);
    running.push(stop);
    await flush();
    for (const f of GENERIC_SYNC_FILES) dispatchStoreChange(f.changedEvent, root);
    await vi.advanceTimersByTimeAsync(40_000);
    window.dispatchEvent(new Event("focus"));
    await vi.advanceTimersByTimeAsync(1_000);
    expect(fake.ws.reads).toEqual([]);
    expect(fake.ws.writes).toEqual([]);
    stop();
  });
});
