// The reference projection of the real-world notes (e2e/fixtures/markdown, with the notes of
// e2e/fixtures/wikilinks that link to them) and of a few records of every reference source, as
// this page's own builder makes it, kept in e2e/fixtures/reference-projection.json with the
// records' part the window now sends. The back end's builder is checked against the same file
// (src/graph_db/reference_projection_test.cpp): given the same notes and the records' part, it
// makes these rows. ORVANE_WRITE_REFERENCE_PROJECTION=1 writes the file anew.
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { fixtureWorkspaceEntries } from "@/e2e/fixtures/notes";

import { agentReferenceSources } from "@/lib/agents";
import { commentReferenceSource } from "@/lib/comments";
import { mindmapReferenceSource, type MindmapDocument } from "@/lib/mindmap";
import { reminderReferenceSource } from "@/lib/reminders";
import { SECRET_SEAL } from "@/lib/secret";
import {
  buildLinkIndex,
  registerLinkTextSource,
  registerNoteSeal,
  registerReferenceSource,
  withLinkTexts,
  type ReferenceSource,
} from "@/lib/workspace";

import { EMPTY_RECORDS, gatherReferenceInputs } from "./gather";
import { pendingReferenceSources } from "./pendingSources";
import { buildReferenceProjection } from "./projection";
import { collectRecordsPart } from "./recordsPart";

registerNoteSeal(SECRET_SEAL);

const FIXTURES = join(__dirname, "../../e2e/fixtures");
const EXPECTED = join(FIXTURES, "reference-projection.json");
// the back end's test makes its workspace here: the ids hold the root
const ROOT = "/tmp/orvane-reference-projection-fixture";
const OTHER = "/tmp/orvane-reference-projection-elsewhere";

// the other files of the workspace, as its listing gives them (the back end's test makes them so)
const FILES = [
  { relPath: "maps/Plan.xmind", modifiedMs: 1700000100000, size: 4 },
  { relPath: "assets/chart.png", modifiedMs: 1700000200000, size: 4 },
  { relPath: "docs/Brief.PDF", modifiedMs: 1700000300000, size: 4 },
].map((f) => ({ ...f, name: f.relPath.slice(f.relPath.lastIndexOf("/") + 1), downloaded: true }));

const MAP: MindmapDocument = {
  activeSheetId: "s1",
  sheets: [
    {
      id: "s1",
      title: "Sheet",
      structure: "map",
      relationships: [],
      extra: {},
      root: {
        id: "t0",
        title: "Centre",
        href: "https://example.com/plan",
        refs: [
          { kind: "note", root: ROOT, relPath: "axios-readme.md" },
          { kind: "note", root: ROOT, relPath: "gone/Away.md" },
          { kind: "reminder", id: "rem-1", title: "Call" },
        ],
        children: [{ id: "t1", title: "Child", href: "docs/Brief.PDF", children: [] }],
      },
    },
  ],
};

const COMMENT_TEXTS = [
  { relPath: "Links.md", body: "see [[chai-readme]], [[Nowhere]] and [[Links]]" },
  { relPath: "debug-readme.md", body: "[[axios-readme|axios]] twice: [[axios-readme]]" },
  { relPath: "no-such-note.md", body: "[[chai-readme]]" },
];

const RECORDS = {
  ...EMPTY_RECORDS,
  mainRoot: ROOT,
  team: [{ id: "m1", name: "Ada", aiProfileId: "p1" }],
  goals: [{ id: "g1", title: "Ship", status: "active", updatedAt: 3 }],
  tasks: [
    {
      id: "t1",
      title: "Write",
      status: "done",
      goalId: "g1",
      agentId: "m1",
      resultDocs: ["axios-readme.md", "./Links.md", "missing/Result.md", "maps/Plan.xmind"],
    },
    { id: "t2", title: "Gone goal", status: "open", goalId: "g-missing" },
  ],
  activities: [
    {
      id: "a1",
      title: "Did",
      at: "2026-01-01",
      kind: "note",
      agentId: "m1",
      goalId: "g1",
      taskId: "t1",
      href: "https://example.com/x",
      resultDocs: ["docs/Brief.PDF"],
    },
    { id: "a2", title: "Linked", at: "2026-01-02", kind: "note", agentId: "m1", href: "chai-readme.md" },
  ],
  runs: [{ threadId: "r1", goalId: "g1", status: "done", attempt: 1, startedAt: 0 }],
  reminders: [{ id: "rem-1", title: "Call", listName: "Home" }],
  comments: [
    {
      id: "c1",
      target: { kind: "file", root: ROOT, relPath: "Links.md" },
      author: "user",
      body: "and [[axios-readme]] [[Gone Note]]",
      createdAt: "",
      updatedAt: 7,
    },
    { id: "c2", target: { kind: "file", root: ROOT, relPath: "missing.md" }, author: "user", body: "orphan", createdAt: "", updatedAt: 8 },
  ],
  suggestions: [
    {
      id: "s1",
      title: "Connect",
      status: "pending",
      sources: [{ kind: "note", label: "A", relPath: "axios-readme.md" }],
      action: { type: "connect", root: ROOT, relPath: "Links.md", targetRelPath: "chai-readme.md" },
    },
    { id: "s2", title: "Elsewhere", status: "pending", action: { type: "open-note", root: OTHER, relPath: "x.md" } },
  ],
  memories: [{ id: "mem1", text: "remember", sourceKind: "note", sourceRef: "debug-readme.md" }],
  aiProfiles: [{ id: "p1", name: "Default", provider: "local", model: "m" }],
};

const SOURCES: ReferenceSource[] = [
  reminderReferenceSource as ReferenceSource,
  mindmapReferenceSource(async () => MAP),
  ...agentReferenceSources,
  commentReferenceSource as ReferenceSource,
  ...pendingReferenceSources,
];
let unregister: Array<() => void> = [];
beforeAll(() => {
  unregister = [
    ...SOURCES.map((s) => registerReferenceSource(s)),
    registerLinkTextSource({ id: "comment", textsOf: (root) => (root === ROOT ? COMMENT_TEXTS : []) }),
  ];
});
afterAll(() => unregister.forEach((u) => u()));

const byId = (a: { id: string }, b: { id: string }) => (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);

describe("the reference projection of real-world notes and records", () => {
  it("is the one kept for the back end's comparison, with the records' part the window sends", async () => {
    const index = withLinkTexts(buildLinkIndex(fixtureWorkspaceEntries()), ROOT);
    const gathered = await gatherReferenceInputs({
      roots: [{ root: ROOT, notes: [], files: FILES, ready: true, error: false }],
      records: RECORDS,
      reminderListNames: [],
    });
    const projection = buildReferenceProjection({ ...gathered, roots: gathered.roots.map((r) => ({ ...r, index })) });
    const part = collectRecordsPart(gathered);
    const made = {
      root: ROOT,
      files: FILES.map(({ relPath, modifiedMs }) => ({ relPath, modifiedMs })),
      part,
      projection: { resources: [...projection.resources].sort(byId), references: [...projection.references].sort(byId) },
    };
    if (process.env.ORVANE_WRITE_REFERENCE_PROJECTION === "1") writeFileSync(EXPECTED, `${JSON.stringify(made, null, 1)}\n`);
    expect(made).toEqual(JSON.parse(readFileSync(EXPECTED, "utf8")));

    // what the fixture shows: every kind of occurrence and every state, and the text links
    const kinds = new Set(projection.references.map((r) => r.kind));
    for (const kind of ["wikilink", "comment-wikilink", "task-result-document", "mindmap-topic-ref", "href", "document-href", "run-goal"])
      expect(kinds).toContain(kind);
    expect(new Set(projection.references.map((r) => r.state))).toEqual(new Set(["live", "ambiguous", "dangling"]));
    expect(part.textLinks.map((t) => t.texts.map((x) => x.relPath))).toEqual([COMMENT_TEXTS.map((t) => t.relPath)]);
    expect(projection.resources.some((r) => r.kind === "mindmap" && r.version === "1700000100000")).toBe(true);
  });
});
