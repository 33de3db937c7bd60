import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { agentReferenceSources } from "@/lib/agents";
import { commentReferenceSource } from "@/lib/comments";
import { mindmapReferenceSource, type MindmapDocument, type MindmapReader, type RootMindmaps } from "@/lib/mindmap";
import { reminderReferenceSource } from "@/lib/reminders";
import { buildLinkIndex, patchLinkIndex, registerReferenceSource, type ReferenceSource } from "@/lib/workspace";

import { EMPTY_RECORDS, gatherReferenceInputs } from "./gather";
import { hashJsonStrings64, hashText32, hashText64 } from "@/lib/hash";
import { documentResourceId, referenceOccurrenceId } from "./ids";
import type { ReferenceInputs, RootSnapshot } from "./inputs";
import { pendingReferenceSources } from "./pendingSources";
import { buildReferenceProjection, collectReferences, normalizeReferenceProjection } from "./projection";

// every subsystem's reference source, as the window registers them; mind maps read through `readMap`
let readMap: MindmapReader = () => Promise.reject(new Error("no map"));
const SOURCES: ReferenceSource[] = [
  reminderReferenceSource as ReferenceSource,
  mindmapReferenceSource((root, relPath) => readMap(root, relPath)),
  ...agentReferenceSources,
  commentReferenceSource as ReferenceSource,
  ...pendingReferenceSources,
];
let unregister: Array<() => void> = [];
beforeAll(() => void (unregister = SOURCES.map((s) => registerReferenceSource(s))));
afterAll(() => unregister.forEach((u) => u()));

const ROOT = "/Home/Me/Work/";

const note = (relPath: string, text: string) => ({ relPath, name: relPath.replace(/\.md$/, "").split("/").pop()!, modifiedMs: 1, downloaded: true, text });
const file = (relPath: string, downloaded = true) => ({ relPath, name: relPath.split("/").pop()!, modifiedMs: 5, size: 10, downloaded });

function rootOf(notes: ReturnType<typeof note>[], mindmaps: RootMindmaps = [], root = ROOT): RootSnapshot {
  return { root, index: buildLinkIndex(notes), files: [...notes.map((n) => file(n.relPath)), ...mindmaps.map((m) => file(m.relPath))], mindmaps };
}

function input(over: Partial<ReferenceInputs>): ReferenceInputs {
  return { ...EMPTY_RECORDS, mainRoot: ROOT, roots: [rootOf([])], reminderScopeComplete: false, ...over };
}

function mindmap(topic: Partial<MindmapDocument["sheets"][number]["root"]>): MindmapDocument {
  const root = { id: "t0", title: "Centre", children: [{ id: "t1", title: "Child", children: [], ...topic }] };
  return { activeSheetId: "s1", sheets: [{ id: "s1", title: "Sheet", structure: "map", root, relationships: [], extra: {} }] };
}

const stateOf = (p: ReturnType<typeof buildReferenceProjection>, kind: string) => p.references.filter((r) => r.kind === kind).map((r) => r.state);

describe("buildReferenceProjection", () => {
  it("resolves result documents under a root spelled with capitals: live when there, dangling when not", () => {
    const p = buildReferenceProjection(
      input({
        roots: [rootOf([note("Plans/Q3.md", "# plan")])],
        tasks: [{ id: "t1", title: "Plan", status: "done", resultDocs: ["Plans/Q3.md", "./Plans/Q4.md"] }],
      }),
    );
    const [there, gone] = p.references.filter((r) => r.kind === "task-result-document").sort((a, b) => a.location.localeCompare(b.location));
    expect(there).toMatchObject({ state: "live", targetId: documentResourceId(ROOT, "Plans/Q3.md"), targetLocator: "/Home/Me/Work::Plans/Q3.md", policy: "follow" });
    expect(gone).toMatchObject({ state: "dangling", targetLocator: "/Home/Me/Work::Plans/Q4.md", location: "resultDocs.1" });
    expect(p.resources.find((r) => r.id === gone.targetId)).toMatchObject({ kind: "note", state: "missing", title: "Q4.md" });
  });

  it("keeps the case of paths: A.md and a.md are two documents, with 64-bit ids", () => {
    expect(documentResourceId(ROOT, "A.md")).not.toBe(documentResourceId(ROOT, "a.md"));
    expect(documentResourceId("/w/", "./x.md")).toBe(documentResourceId("/w", "x.md"));
    expect(documentResourceId("/w", "x.md")).toBe(`document:${hashText64("/w\u0000x.md")}`);
    expect(documentResourceId("/w", "x.md")).toMatch(/^document:[0-9a-f]{16}$/);
    expect(referenceOccurrenceId("a", "b", "k", "l", "t")).toMatch(/^reference:[0-9a-f]{16}$/);
    expect(hashText32("")).toBe("811c9dc5");
    const p = buildReferenceProjection(input({ roots: [rootOf([note("a.md", "[[A]] [[a]]"), note("A.md", "")])] }));
    expect(stateOf(p, "wikilink")).toEqual(["live", "live"]);
  });

  it("wiki links: to a missing note dangling, with the link's target and alias; via a comment named so", () => {
    const p = buildReferenceProjection(
      input({
        roots: [rootOf([note("index.md", "See [[Nowhere|there]] and [[sub/Page]]"), note("sub/Page.md", "")])],
        comments: [{ id: "c1", target: { kind: "file", root: ROOT, relPath: "index.md" }, author: "user", body: "and [[Gone]]", createdAt: "", updatedAt: 7 }],
      }),
    );
    const links = p.references.filter((r) => r.kind === "wikilink").sort((a, b) => a.location.localeCompare(b.location));
    expect(links.map((r) => [r.location, r.state, r.targetLocator, r.metadata])).toEqual([
      ["wikilink:0", "dangling", "/Home/Me/Work::Nowhere.md", { target: "Nowhere", alias: "there" }],
      ["wikilink:1", "live", "/Home/Me/Work::sub/Page.md", { target: "sub/Page", alias: "" }],
    ]);
    expect(p.references.filter((r) => r.kind === "comment-wikilink").map((r) => [r.location, r.state])).toEqual([["body.wikilink.0", "dangling"]]);
    expect(p.references.find((r) => r.kind === "comment-target")).toMatchObject({ state: "live", metadata: { sheetId: "" } });
  });

  it.each([
    ["a web address: an unknown url, ambiguous", { href: " https://example.com " }, "href", "ambiguous", { kind: "url", state: "unknown", locator: "https://example.com" }],
    ["a missing document by address", { href: "docs/none.pdf" }, "document-href", "dangling", { kind: "file", state: "missing" }],
    ["a contact while the list was not fetched", { refs: [{ kind: "contact" as const, id: "k9", title: "Kim" }] }, "mindmap-topic-ref", "ambiguous", { kind: "contact", state: "unknown", title: "Kim" }],
    ["a calendar event is an event", { refs: [{ kind: "calendar" as const, id: "e1" }] }, "mindmap-topic-ref", "ambiguous", { kind: "event", id: "event:e1" }],
  ])("mind-map topics: %s", (_name, topic, kind, state, target) => {
    const p = buildReferenceProjection(input({ roots: [rootOf([], [{ relPath: "maps/M.xmind", doc: mindmap(topic) }])] }));
    const [ref] = p.references.filter((r) => r.kind === kind);
    expect(ref.state).toBe(state);
    expect(ref.location).toMatch(/^sheet:s1\/topic:t1\/(href|ref:0)$/);
    expect(p.resources.find((r) => r.id === ref.targetId)).toMatchObject(target);
    expect(p.resources.find((r) => r.id === ref.sourceId)).toMatchObject({ kind: "mindmap", state: "active", title: "M.xmind" });
  });

  it("an activity of the master or a service's agent points at a live agent before the team was ever edited; a removed member's is dangling", () => {
    const act = (id: string, agentId: string) => ({ id, title: id, at: "2026-12-01T00:00:00Z", agentId, agentName: agentId, kind: "master-run" });
    const p = buildReferenceProjection(input({ team: [], activities: [act("a1", "master"), act("a2", "m9"), act("a3", "change-advisor")] }));
    const byAgent = Object.fromEntries(p.references.filter((r) => r.kind === "activity-agent").map((r) => [r.targetId, r.state]));
    expect(byAgent).toEqual({ "agent:master": "live", "agent:m9": "dangling", "agent:change-advisor": "live" });
  });

  it("a contact the fetched list lacks is dangling; one it holds is live", () => {
    const doc = mindmap({ refs: [{ kind: "contact", id: "k9" }, { kind: "contact", id: "k1" }] });
    const p = buildReferenceProjection(
      input({ roots: [rootOf([], [{ relPath: "m.xmind", doc }])], contacts: [{ id: "k1", displayName: "Lee" }], contactScopeComplete: true }),
    );
    expect(p.references.map((r) => [r.targetId, r.state]).sort()).toEqual([
      ["contact:k1", "live"],
      ["contact:k9", "dangling"],
    ]);
  });

  it("sends only the resources that some occurrence names", () => {
    const p = buildReferenceProjection(
      input({
        roots: [rootOf([note("lonely.md", "no links"), note("linker.md", "[[lonely]]"), note("other.md", "")])],
        goals: [{ id: "g1", title: "Unused", status: "active" }],
        team: [{ id: "m1", name: "Ann", role: "", aiProfileId: "p1" }],
      }),
    );
    // A file entry of a path takes the place of its note entry (the file's name is the title).
    expect(p.resources.map((r) => r.title).sort()).toEqual(["Ann", "linker.md", "lonely.md", "p1"]);
    expect(p.resources.find((r) => r.kind === "ai-profile")).toMatchObject({ state: "missing" });
  });
});

describe("buildReferenceProjection between builds", () => {
  // the projection as defined: everything gathered, normalised, the unnamed resources dropped
  const plain = (i: ReferenceInputs) => {
    const all = normalizeReferenceProjection(collectReferences(i));
    const named = new Set(all.references.flatMap((o) => [o.sourceId, o.targetId]));
    return { resources: all.resources.filter((r) => named.has(r.id)), references: all.references };
  };
  const notes = [
    note("a.md", "[[b]] [[Later]] [[sub/c|see c]]"),
    note("b.md", "[[a]] and [[a]] again, [[b#Part|self]]"),
    note("sub/c.md", "[[../a]] [[Gone]]"),
    note("d.md", "no links"),
  ];
  const base = rootOf(notes);
  const index = base.index;
  const withRoot = (r: Partial<RootSnapshot>) => input({ roots: [{ ...base, ...r }], comments: [{ id: "c1", target: { kind: "file", root: ROOT, relPath: "d.md" }, author: "user", body: "[[a]]", createdAt: "", updatedAt: 1 }] });

  it.each([
    ["a note's links edited", () => withRoot({ index: patchLinkIndex(index, "a.md", "a", "[[Gone]] [[d]]")! })],
    ["links added to a note without any", () => withRoot({ index: patchLinkIndex(index, "d.md", "d", "[[a]] [[Nowhere]]")! })],
    ["a new note makes a dangling link live", () => input({ roots: [rootOf([...notes, note("Later.md", "")])] })],
    ["the file of a linked note gone", () => withRoot({ files: base.files.filter((f) => f.relPath !== "b.md") })],
    ["a file listed where a link led nowhere", () => withRoot({ files: [...base.files, file("Gone.md")] })],
    ["a linked note's file changed", () => withRoot({ files: base.files.map((f) => (f.relPath === "b.md" ? { ...f, modifiedMs: 99, name: "B.md" } : f)) })],
    ["the index built again from the same notes", () => withRoot({ index: buildLinkIndex(notes) })],
    ["another spelling of the root", () => input({ roots: [{ ...base, root: "/Home/Me/Work" }] })],
  ])("gives the projection as defined after %s", (_name, after) => {
    const before = withRoot({});
    expect(buildReferenceProjection(before)).toEqual(plain(before));
    const next = after();
    expect(buildReferenceProjection(next)).toEqual(plain(next));
    expect(buildReferenceProjection(before)).toEqual(plain(before));
  });
});

describe("the mirrors' hashes", () => {
  const fnv64 = (t: string) => {
    let h = 0xcbf29ce484222325n;
    for (let i = 0; i < t.length; i++) h = ((h ^ BigInt(t.charCodeAt(i))) * 0x100000001b3n) & 0xffffffffffffffffn;
    return h.toString(16).padStart(16, "0");
  };
  it.each([[""], ["a"], ["/w\u0000x.md"], ["Ünïcödé ✓ 日本語"], ["\ud83d\ude00 and a lone \ud800"], ["q\"uote\\back\nline\u0001"], ["x".repeat(5000)]])(
    "64-bit FNV-1a of %j as the 64-bit arithmetic gives it, and of a JSON array of it",
    (text) => {
      expect(hashText64(text)).toBe(fnv64(text));
      const parts = [text, "document:0123456789abcdef", "", text.slice(1)];
      expect(hashJsonStrings64(parts)).toBe(fnv64(JSON.stringify(parts)));
    },
  );
});

describe("normalizeReferenceProjection", () => {
  it("orders ids as the locale collates them, on the fast path for hashed ids and off it", () => {
    let seed = 3;
    const pick = (chars: string, n: number) =>
      Array.from({ length: n }, () => chars[(seed = (seed * 1103515245 + 12345) & 0x7fffffff) % chars.length]).join("");
    const plain = Array.from({ length: 400 }, () => `${pick("ab-", 1 + (seed % 4))}${pick("a-", 1)}:${pick("0123456789abcdef-", seed % 9)}`);
    const mixed = [...plain.slice(0, 50), "agent:Ann", "agent:ann", "Zed:1", "b_c:2", "task:ä"];
    const collator = new Intl.Collator();
    for (const ids of [plain, mixed]) {
      const unique = [...new Set(ids)];
      const p = normalizeReferenceProjection({ resources: unique.map((id) => ({ id, kind: "note", locator: id })), pointers: [] });
      expect(p.resources.map((r) => r.id)).toEqual([...unique].sort(collator.compare));
    }
  });
});

describe("gatherReferenceInputs", () => {
  const records = { ...EMPTY_RECORDS, mainRoot: ROOT };
  beforeAll(() => void (readMap = async () => mindmap({})));

  it("stops the run while a mind map is not downloaded, and while a listing is missing", async () => {
    await expect(gatherReferenceInputs({ roots: [{ root: ROOT, notes: [], files: [file("m.XMIND", false)], ready: true, error: false }], records, reminderListNames: [] })).rejects.toThrow(
      "mindmap reference snapshot is not materialized",
    );
    await expect(gatherReferenceInputs({ roots: [{ root: ROOT, notes: null, files: [], ready: false, error: false }], records, reminderListNames: [] })).rejects.toThrow("reference snapshot not ready");
  });

  it("reads the linked reminder lists in full, else keeps the incomplete reminders with the scope open", async () => {
    const roots = [{ root: ROOT, notes: [], files: [file("m.xmind")], ready: true, error: false }];
    const base = { roots, records: { ...records, reminders: [{ id: "r0", title: "open" }] } };
    const full = await gatherReferenceInputs({ ...base, reminderListNames: [" Home ", "", "Home"], readReminderLists: async (names) => names.map((n) => ({ id: n, title: n, listName: n })) });
    expect([full.reminders, full.reminderScopeComplete]).toEqual([[{ id: "Home", title: "Home", listName: "Home" }], true]);
    expect((full.roots[0].mindmaps as RootMindmaps).map((m) => m.relPath)).toEqual(["m.xmind"]);
    const failed = await gatherReferenceInputs({ ...base, reminderListNames: ["Home"], readReminderLists: () => Promise.reject(new Error("denied")) });
    expect([failed.reminders.map((r) => r.id), failed.reminderScopeComplete]).toEqual([["r0"], false]);
  });
});

describe("referenceSignature", () => {
  it("is the hash of the inputs' JSON text, the kept snapshot text included", async () => {
    const { referenceSignature } = await import("./signature");
    const notes = [note("a.md", "[[b]]")];
    const files = [file("a.md")];
    const inputs = { ...EMPTY_RECORDS, mainRoot: ROOT, enabled: true, roots: [{ root: ROOT, notes, files, ready: true, error: false }], reminderListNames: [] };
    const plain = JSON.stringify({
      version: 3,
      mainRoot: ROOT,
      enabled: true,
      querySnapshot: [{ root: ROOT, notes: [["a.md", 1]], files: [["a.md", 5, 10, true]], ready: true, error: false }],
      reminderListNames: [],
      reminders: [],
      events: [],
      contacts: [],
      contactScopeComplete: false,
      schedules: [],
      workflows: [],
      goals: [],
      runs: [],
      tasks: [],
      activities: [],
      aiRuns: [],
      comments: [],
      suggestions: [],
      memories: [],
      team: [],
      aiProfiles: [],
    });
    expect(referenceSignature(inputs)).toBe(hashText32(plain));
    expect(referenceSignature(inputs)).toBe(hashText32(plain)); // the kept text, a second time
    expect(referenceSignature({ ...inputs, roots: [{ ...inputs.roots[0], notes: null, ready: false }] })).not.toBe(hashText32(plain));
  });

  it("after an edit and after the listing is read again, still the hash of the whole text", async () => {
    const { referenceSignature } = await import("./signature");
    const listed = [note("a.md", "[[b]]"), note("b.md", "text"), note("c.md", "[[a|A]]")].map(({ relPath, modifiedMs }) => ({ relPath, modifiedMs }));
    const files = listed.map((n) => file(n.relPath));
    const signed = (notes: typeof listed) => {
      const roots = [{ root: ROOT, notes, files, ready: true, error: false }];
      const s = { ...EMPTY_RECORDS, mainRoot: ROOT, enabled: true, roots, reminderListNames: [] };
      const { mainRoot, enabled, reminderListNames, contacts, aiProfiles, ...r } = s;
      const text = JSON.stringify({
        version: 3,
        mainRoot,
        enabled,
        querySnapshot: [{ root: ROOT, notes: notes.map((n) => [n.relPath, n.modifiedMs]), files: files.map((f) => [f.relPath, f.modifiedMs, f.size, f.downloaded]), ready: true, error: false }],
        reminderListNames,
        reminders: r.reminders,
        events: r.events,
        contacts,
        contactScopeComplete: r.contactScopeComplete,
        schedules: r.schedules,
        workflows: r.workflows,
        goals: r.goals,
        runs: r.runs,
        tasks: r.tasks,
        activities: r.activities,
        aiRuns: r.aiRuns,
        comments: r.comments,
        suggestions: r.suggestions,
        memories: r.memories,
        team: r.team,
        aiProfiles,
      });
      return [referenceSignature(s), hashText32(text)];
    };
    const edited = listed.map((n) => (n.relPath === "b.md" ? { ...n, modifiedMs: 9 } : n));
    const seen = new Set<string>();
    for (const next of [listed, edited, listed.map((n) => ({ ...n })), listed]) {
      const [got, want] = signed(next);
      expect(got).toBe(want);
      seen.add(got);
    }
    expect(seen.size).toBe(2);
  });
});
