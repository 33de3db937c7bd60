import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createFakeWorkspace, envelopeText } from "../sync/testing";

const fake = vi.hoisted(() => ({ ws: null as unknown as ReturnType<typeof createFakeWorkspace> }));
vi.mock("@/lib/workspace/api", () => ({ getWorkspaceApi: (root: string) => fake.ws.api(root) }));
const selfWrite = vi.hoisted(() => ({ markSelfWrite: vi.fn() }));
vi.mock("@/lib/workspace/data/selfWrite", () => selfWrite);

import { syncStampKey } from "../sync/stamps";
import { checkIdentity, ensureIdentity, folderIdKey, purgedFlagKey } from "./identity";
import { workspaceInfoKey } from "./record";

const ROOT = "/home/u/Notes";
const FILE = ".orvane/workspace.json";
const NOW = 1_700_000_000_000;
const localInfo = () => JSON.parse(localStorage.getItem(workspaceInfoKey(ROOT)) ?? "null");
const fileData = () => JSON.parse(fake.ws.text(ROOT, FILE)!).data;

function appliedSpy() {
  const seen: string[] = [];
  const on = (e: Event) => seen.push((e as CustomEvent<{ root: string }>).detail.root);
  window.addEventListener("orvane:workspace-info-applied", on);
  return { seen, off: () => window.removeEventListener("orvane:workspace-info-applied", on) };
}

beforeEach(() => {
  fake.ws = createFakeWorkspace();
  localStorage.clear();
  sessionStorage.clear();
  selfWrite.markSelfWrite.mockClear();
  vi.useFakeTimers({ now: NOW });
});
afterEach(() => vi.useRealTimers());

describe("ensure identity", () => {
  it("gives a folder without workspace.json a new identity and moves the local information into it", async () => {
    localStorage.setItem(workspaceInfoKey(ROOT), JSON.stringify({ displayName: "Lab", memo: "  keep\n" }));
    const applied = appliedSpy();
    const id = await ensureIdentity(ROOT);
    applied.off();
    expect(id).toMatch(/\S/);
    const expected = { metadataVersion: 2, workspaceId: id, folderId: id, displayName: "Lab", memo: "  keep\n" };
    expect(JSON.parse(fake.ws.text(ROOT, FILE)!)).toEqual({ version: 1, updatedAt: NOW, device: "web", data: expected });
    expect(localInfo()).toEqual(expected);
    expect(localStorage.getItem(folderIdKey(ROOT))).toBe(id);
    expect(localStorage.getItem(syncStampKey(FILE, ROOT))).toBe(String(NOW));
    expect(selfWrite.markSelfWrite).toHaveBeenCalledTimes(1);
    expect(applied.seen).toEqual([]);
  });

  it("adds a missing folderId to an existing file, keeps its other fields and announces it", async () => {
    fake.ws.put(ROOT, FILE, envelopeText(5, { displayName: "Lab", prd: "# PRD", icon: "🧪" }));
    const applied = appliedSpy();
    const id = await ensureIdentity(ROOT);
    applied.off();
    expect(fileData()).toEqual({ metadataVersion: 2, workspaceId: id, folderId: id, displayName: "Lab", prd: "# PRD", icon: "🧪" });
    expect(applied.seen).toEqual([ROOT]);
  });

  it.each([
    ["complete", { metadataVersion: 2, workspaceId: "ws-1", folderId: "f-1", memo: "m" }, false, "ws-1"],
    ["a higher metadata version", { metadataVersion: 3, workspaceId: "ws-1", folderId: "f-1" }, false, "ws-1"],
    ["no workspaceId", { metadataVersion: 2, folderId: "f-1" }, true, "f-1"],
    ["a folderId with spaces", { metadataVersion: 2, workspaceId: "f-1", folderId: " f-1 " }, true, "f-1"],
    ["metadata version 1", { metadataVersion: 1, workspaceId: "ws-1", folderId: "f-1" }, true, "ws-1"],
  ])("an existing file with %s: rewritten %s", async (_, data, rewritten, workspaceId) => {
    fake.ws.put(ROOT, FILE, envelopeText(5, data));
    localStorage.setItem(workspaceInfoKey(ROOT), JSON.stringify({ folderId: "stale", memo: "old" }));
    expect(await ensureIdentity(ROOT)).toBe("f-1");
    expect(fake.ws.writes.length > 0).toBe(rewritten);
    expect(localInfo()).toMatchObject({ folderId: "f-1", workspaceId });
    expect(localInfo().memo).toBe((data as { memo?: string }).memo);
    expect(localStorage.getItem(folderIdKey(ROOT))).toBe("f-1");
  });

  it.each([
    ["damaged", '<<<<<<< HEAD\n{"version": 1,'],
    ["of another format version", JSON.stringify({ version: 2, updatedAt: 5, data: { folderId: "f-9", memo: "texts" } })],
    ["without a time stamp", JSON.stringify({ version: 1, data: { folderId: "f-9", memo: "texts" } })],
  ])("leaves a workspace.json %s untouched and reports nothing", async (_, text) => {
    fake.ws.put(ROOT, FILE, text);
    localStorage.setItem(workspaceInfoKey(ROOT), JSON.stringify({ folderId: "f-1", memo: "local" }));
    localStorage.setItem(folderIdKey(ROOT), "f-1");
    expect(await ensureIdentity(ROOT)).toBeUndefined();
    expect(fake.ws.text(ROOT, FILE)).toBe(text);
    expect(fake.ws.writes).toEqual([]);
    expect(localInfo()).toEqual({ folderId: "f-1", memo: "local" });
    expect(localStorage.getItem(folderIdKey(ROOT))).toBe("f-1");
  });

  it("changes nothing locally when the file cannot be written", async () => {
    fake.ws.readOnly.add(ROOT);
    localStorage.setItem(workspaceInfoKey(ROOT), JSON.stringify({ memo: "local" }));
    expect(await ensureIdentity(ROOT)).toBeUndefined();
    expect(localInfo()).toEqual({ memo: "local" });
    expect(localStorage.getItem(folderIdKey(ROOT))).toBeNull();
    expect(localStorage.getItem(syncStampKey(FILE, ROOT))).toBeNull();
  });
});

describe("identity check", () => {
  const reload = vi.fn();
  beforeEach(() => reload.mockClear());

  function seedLocalState(root = ROOT) {
    localStorage.setItem(`orvane:favorites:${root}`, '["a.md"]');
    localStorage.setItem(syncStampKey(".orvane/favorites.json", root), "5");
    localStorage.setItem(`orvane:webworkspace:${root}`, "{}");
  }

  it("purges the local state of a folder replaced by another one once, then only ensures", async () => {
    fake.ws.put(ROOT, FILE, envelopeText(5, { folderId: "new", workspaceId: "new", metadataVersion: 2 }));
    localStorage.setItem(folderIdKey(ROOT), "old");
    seedLocalState();
    seedLocalState("/elsewhere");
    localStorage.setItem(`orvane:favorites:/x${ROOT}`, "kept");

    expect(await checkIdentity(ROOT, reload)).toBe("purged");
    expect(reload).toHaveBeenCalledTimes(1);
    expect(localStorage.getItem(`orvane:favorites:${ROOT}`)).toBeNull();
    expect(localStorage.getItem(syncStampKey(".orvane/favorites.json", ROOT))).toBeNull();
    expect(localStorage.getItem(`orvane:webworkspace:${ROOT}`)).toBeNull();
    expect(localStorage.getItem("orvane:favorites:/elsewhere")).toBe('["a.md"]');
    expect(localStorage.getItem(`orvane:favorites:/x${ROOT}`)).toBe("kept");
    expect(localStorage.getItem(folderIdKey(ROOT))).toBe("new");
    expect(sessionStorage.getItem(purgedFlagKey(ROOT))).toBe("1");
    expect(fake.ws.writes).toEqual([]);

    // after the reload
    expect(await checkIdentity(ROOT, reload)).toBe("ensured");
    expect(reload).toHaveBeenCalledTimes(1);
    expect(sessionStorage.getItem(purgedFlagKey(ROOT))).toBeNull();
    expect(localInfo()).toMatchObject({ folderId: "new" });
  });

  it("purges once when .orvane was deleted from a folder with local state, then creates a new identity", async () => {
    localStorage.setItem(folderIdKey(ROOT), "old");
    seedLocalState();
    expect(await checkIdentity(ROOT, reload)).toBe("purged");
    expect(localStorage.getItem(folderIdKey(ROOT))).toBeNull();
    expect(localStorage.getItem(`orvane:favorites:${ROOT}`)).toBeNull();

    seedLocalState(); // a store wrote again before the check ran
    expect(await checkIdentity(ROOT, reload)).toBe("ensured");
    expect(reload).toHaveBeenCalledTimes(1);
    const id = fileData().folderId;
    expect(id).toBeTruthy();
    expect(id).not.toBe("old");
    expect(localStorage.getItem(folderIdKey(ROOT))).toBe(id);
  });

  it.each([
    ["the same id", "f-1", true],
    ["no remembered id", null, true],
    ["no file and no other local state", "f-1", false],
  ])("ensures without a purge for %s", async (_, remembered, withFile) => {
    if (withFile) fake.ws.put(ROOT, FILE, envelopeText(5, { folderId: "f-1", workspaceId: "f-1", metadataVersion: 2 }));
    if (remembered) localStorage.setItem(folderIdKey(ROOT), remembered);
    expect(await checkIdentity(ROOT, reload)).toBe("ensured");
    expect(reload).not.toHaveBeenCalled();
    expect(localStorage.getItem(folderIdKey(ROOT))).toBe(fileData().folderId);
    if (withFile) expect(fileData().folderId).toBe("f-1");
  });

  it.each([
    ["damaged", "{"],
    ["of another format version", JSON.stringify({ version: 2, updatedAt: 5, data: { folderId: "f-9" } })],
  ])("neither purges nor rewrites for a workspace.json %s", async (_, text) => {
    fake.ws.put(ROOT, FILE, text);
    localStorage.setItem(folderIdKey(ROOT), "f-1");
    seedLocalState();
    expect(await checkIdentity(ROOT, reload)).toBe("ensured");
    expect(reload).not.toHaveBeenCalled();
    expect(fake.ws.text(ROOT, FILE)).toBe(text);
    expect(localStorage.getItem(`orvane:favorites:${ROOT}`)).toBe('["a.md"]');
  });

  it("leaves an unreachable root alone", async () => {
    fake.ws.unreachable.add(ROOT);
    localStorage.setItem(folderIdKey(ROOT), "old");
    seedLocalState();
    expect(await checkIdentity(ROOT, reload)).toBe("unreachable");
    expect(localStorage.getItem(`orvane:favorites:${ROOT}`)).toBe('["a.md"]');
    expect(reload).not.toHaveBeenCalled();
  });

  it.each(["browser", ""])("does nothing for the root %j", async (root) => {
    expect(await checkIdentity(root, reload)).toBe("skipped");
    expect(fake.ws.reads).toEqual([]);
  });
});
