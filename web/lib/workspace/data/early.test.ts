// Listings asked for as the window starts: the first query of each takes the answer on its way,
// once, and only while it is fresh and from the back end the query would ask.
import { QueryClient } from "@tanstack/react-query";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { askListingsEarly, EARLY_FRESH_MS, forgetEarlyListings } from "./early";
import { workspaceQueries } from "./queries";
import { fake } from "./testing";

vi.mock("../api", async () => (await import("./testing")).fakeApiModule());

const ROOT = "/ws/a";
const asked = (op: string) => fake.calls.filter((c) => c.op === op && c.root === ROOT).length;
const fetchNotes = (client: QueryClient) => client.fetchQuery(workspaceQueries.noteList(ROOT));

let client: QueryClient;
beforeEach(() => {
  fake.reset();
  fake.addNote(ROOT, "a.md");
  forgetEarlyListings();
  localStorage.clear();
  client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
});
afterEach(() => {
  vi.useRealTimers();
});

describe("early listings", () => {
  it("asks the three listings at once and gives each to the first query of it only", async () => {
    let open!: () => void;
    fake.gate = (op) => (op === "listNotes" ? new Promise<void>((r) => (open = r)) : undefined);
    askListingsEarly([ROOT, ""]);
    expect([asked("listNotes"), asked("listFiles"), asked("listFolders")]).toEqual([1, 1, 1]);
    const first = fetchNotes(client);
    open();
    await expect(first).resolves.toEqual([expect.objectContaining({ relPath: "a.md" })]);
    await client.fetchQuery(workspaceQueries.fileList(ROOT));
    await client.fetchQuery(workspaceQueries.folderList(ROOT));
    expect([asked("listNotes"), asked("listFiles"), asked("listFolders")]).toEqual([1, 1, 1]);
    // the next ask goes to the back end, with what changed since
    fake.addNote(ROOT, "b.md");
    fake.gate = null;
    const again = await fetchNotes(client);
    expect(again.map((n) => n.relPath).sort()).toEqual(["a.md", "b.md"]);
    expect(asked("listNotes")).toBe(2);
  });

  it("leaves an answer that waited too long for its query, and drops it", async () => {
    vi.useFakeTimers();
    askListingsEarly([ROOT]);
    await vi.advanceTimersByTimeAsync(0);
    fake.addNote(ROOT, "late.md");
    await vi.advanceTimersByTimeAsync(EARLY_FRESH_MS + 1);
    await expect(fetchNotes(client)).resolves.toHaveLength(2);
    expect(asked("listNotes")).toBe(2);
  });

  it("takes an answer that arrived a moment before its query", async () => {
    vi.useFakeTimers();
    askListingsEarly([ROOT]);
    await vi.advanceTimersByTimeAsync(EARLY_FRESH_MS / 2);
    await expect(fetchNotes(client)).resolves.toHaveLength(1);
    expect(asked("listNotes")).toBe(1);
  });

  it("asks afresh when the root is served elsewhere by the time of the query", async () => {
    askListingsEarly([ROOT]);
    localStorage.setItem("orvane:bridge", JSON.stringify({ url: "http://127.0.0.1:1", token: "t" }));
    await expect(fetchNotes(client)).resolves.toHaveLength(1);
    expect(asked("listNotes")).toBe(2);
  });

  it("hands a failed early answer to its query, and a failure never taken goes unreported", async () => {
    const unhandled = vi.fn();
    process.on("unhandledRejection", unhandled);
    try {
      fake.failures.set("listFiles", "disk gone");
      fake.failures.set("listFolders", "disk gone");
      askListingsEarly([ROOT]);
      await expect(client.fetchQuery(workspaceQueries.fileList(ROOT))).rejects.toThrow("disk gone");
      await new Promise((r) => setTimeout(r, 10));
      expect(unhandled).not.toHaveBeenCalled();
    } finally {
      process.off("unhandledRejection", unhandled);
    }
  });
});
