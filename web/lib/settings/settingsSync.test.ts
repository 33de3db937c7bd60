// The settings file follows the rule of the other `.orvane` files about stamps from the far
// future and failed pushes.
import { afterEach, beforeEach, expect, it, vi } from "vitest";

import { subscribeStoreChange } from "@/lib/client";
import { failingPushes } from "@/lib/workspace";
import { createFakeWorkspace } from "@/lib/workspace/sync/testing";

const fake = vi.hoisted(() => ({ ws: null as unknown as ReturnType<typeof createFakeWorkspace> }));
vi.mock("@/lib/workspace/api", () => ({ getWorkspaceApi: (root: string) => fake.ws.api(root) }));
vi.mock("@/lib/workspace/data/selfWrite", () => ({ markSelfWrite: () => {} }));

import { SETTINGS_FILE, settingsStampKey, startSettingsSync } from "./settingsFile";
import { todoSettings } from "./slices";
import { readStoredSettings, SETTINGS_APPLIED, setSettingsSlice } from "./stores";

const ROOT = "/home/u/Notes";
const NOW = 1_700_000_000_000;
const fileText = (updatedAt: number, todoListName: string) =>
  `${JSON.stringify({ version: 1, updatedAt, device: "web", workspace: { todoListName }, ai: null }, null, 2)}\n`;

beforeEach(() => {
  fake.ws = createFakeWorkspace();
  localStorage.clear();
  vi.useFakeTimers({ now: NOW });
});
afterEach(() => vi.useRealTimers());

it.each([
  ["a file stamped in the far future is applied once, as written now", null, 1e300, NOW],
  ["a stamp taken from such a file holds back no later file", "1e300", NOW - 60_000, NOW - 60_000],
])("%s", async (_, stamp, fileStamp, stampAfter) => {
  if (stamp != null) localStorage.setItem(settingsStampKey(ROOT), stamp);
  fake.ws.put(ROOT, SETTINGS_FILE, fileText(fileStamp, "Inbox"));
  let applied = 0;
  const off = subscribeStoreChange(SETTINGS_APPLIED, ROOT, () => applied++);
  const sync = startSettingsSync(ROOT);
  await vi.advanceTimersByTimeAsync(0);
  expect(readStoredSettings(ROOT).todoListName).toBe("Inbox");
  expect(localStorage.getItem(settingsStampKey(ROOT))).toBe(String(stampAfter));
  await vi.advanceTimersByTimeAsync(30_000);
  window.dispatchEvent(new Event("focus"));
  await vi.advanceTimersByTimeAsync(0);
  expect([applied, fake.ws.reads.length, fake.ws.writes.length]).toEqual([1, 2, 0]);
  sync.stop();
  off();
});

it("retries a failed write and lists the file after the third failure in a row, until a write succeeds", async () => {
  fake.ws.readOnly.add(ROOT);
  const sync = startSettingsSync(ROOT);
  await vi.advanceTimersByTimeAsync(0);
  setSettingsSlice(ROOT, todoSettings, { todoListName: "Later" });
  await vi.advanceTimersByTimeAsync(800 + 2_000);
  expect(failingPushes()).toEqual([]);
  await vi.advanceTimersByTimeAsync(4_000);
  expect(failingPushes()).toEqual([{ root: ROOT, relPath: SETTINGS_FILE }]);
  fake.ws.readOnly.delete(ROOT);
  await vi.advanceTimersByTimeAsync(8_000);
  expect(failingPushes()).toEqual([]);
  expect(JSON.parse(fake.ws.text(ROOT, SETTINGS_FILE)!).workspace).toMatchObject({ todoListName: "Later" });
  sync.stop();
});
