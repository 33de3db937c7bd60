// @vitest-environment node
import JSZip from "jszip";
import { describe, expect, it } from "vitest";

import {
  CHILDREN_EXTRA,
  composeUnion,
  createSeedXmindBase64,
  deleteSheet,
  makeBranch,
  type MindmapDocument,
  MindmapReadError,
  moveTopic,
  NOTES_EXTRA,
  packXmind,
  parseBranch,
  pasteBranch,
  rewriteRefs,
  serializeBranch,
  type Sheet,
  splitUnion,
  type Topic,
  unpackXmind,
  walkTopics,
  outlineForPrompt,
  reviewFacts,
  type UnionSource,
} from ".";

async function zipOf(files: Record<string, string | Uint8Array>): Promise<string> {
  const zip = new JSZip();
  for (const [name, content] of Object.entries(files)) zip.file(name, content);
  return zip.generateAsync({ type: "base64", compression: "DEFLATE" });
}

const topic = (id: string, title: string, children: Topic[] = [], more: Partial<Topic> = {}): Topic => ({ id, title, children, ...more });
const sheetOf = (id: string, title: string, root: Topic, more: Partial<Sheet> = {}): Sheet => ({
  id,
  title,
  structure: "logic-right",
  root,
  relationships: [],
  extra: {},
  ...more,
});

const FOREIGN = [
  {
    id: "s1",
    class: "sheet",
    title: "Plan",
    theme: { id: "th", centralTopic: { fill: "#fff" } },
    rootTopic: {
      id: "r",
      class: "topic",
      title: "Root",
      structureClass: "org.xmind.ui.brace.right",
      image: { src: "xap:resources/pic.png" },
      notes: { plain: { content: "memo" }, realHTML: { content: "<p>memo</p>" } },
      children: {
        attached: [{ id: "a", title: "A", customWidth: 120, markers: [{ markerId: "task-done" }], labels: ["x"] }],
        detached: [{ id: "d", title: "floating" }],
      },
    },
    relationships: [{ id: "rel", end1Id: "r", end2Id: "a", title: "goes" }],
  },
];

describe("the .xmind file", () => {
  it("keeps unknown keys on sheets, topics, children and notes, and a picture entry, across a round trip", async () => {
    const picture = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 1, 2, 3]);
    const file = await zipOf({ "content.json": JSON.stringify(FOREIGN), "resources/pic.png": picture, "Thumbnails/thumbnail.png": picture });
    const { doc, extras } = await unpackXmind(file);
    const [s] = doc.sheets;
    expect(s.root.extra?.image).toEqual({ src: "xap:resources/pic.png" });
    expect(s.root.extra?.[CHILDREN_EXTRA]).toEqual({ detached: [{ id: "d", title: "floating" }] });
    expect(s.root.extra?.[NOTES_EXTRA]).toEqual({ realHTML: { content: "<p>memo</p>" } });
    expect(s.root.note).toBe("memo");
    expect(s.root.children[0]).toMatchObject({ title: "A", markers: ["task-done"], labels: ["x"], extra: { customWidth: 120 } });
    expect(extras.map((e) => e.name)).toEqual(["Thumbnails/thumbnail.png", "resources/pic.png"]);

    const again = await JSZip.loadAsync(await packXmind(doc, extras), { base64: true });
    expect(Object.keys(again.files)).toEqual(["content.json", "metadata.json", "Thumbnails/thumbnail.png", "resources/pic.png", "manifest.json"]);
    expect(await again.file("resources/pic.png")!.async("uint8array")).toEqual(picture);
    const content = await again.file("content.json")!.async("string");
    expect(content).toContain('\n  {\n    "theme"');
    const [written] = JSON.parse(content);
    expect(Object.keys(written)).toEqual(["theme", "id", "class", "title", "rootTopic", "relationships"]);
    expect(written.rootTopic).toMatchObject({
      image: { src: "xap:resources/pic.png" },
      notes: { realHTML: { content: "<p>memo</p>" }, plain: { content: "memo" } },
      children: { detached: [{ id: "d", title: "floating" }] },
    });
    expect(written.rootTopic.children.attached[0]).toMatchObject({ customWidth: 120, markers: [{ markerId: "task-done" }] });
    expect(written.relationships).toEqual([{ id: "rel", class: "relationship", end1Id: "r", end2Id: "a", title: "goes" }]);
    expect(JSON.parse(await again.file("manifest.json")!.async("string"))).toEqual({
      "file-entries": { "content.json": {}, "metadata.json": {}, "Thumbnails/thumbnail.png": {}, "resources/pic.png": {} },
    });
    const entry = again.file("content.json")!;
    expect(entry.date.toISOString()).toBe("2020-01-01T00:00:00.000Z");
    expect((entry as unknown as { unixPermissions: number | null }).unixPermissions).not.toBeNull();
  });

  it("packs one document to the same Base64 every time", async () => {
    const { doc, extras } = await unpackXmind(await zipOf({ "content.json": JSON.stringify(FOREIGN), "resources/pic.png": "png" }));
    const first = await packXmind(doc, extras);
    await new Promise((r) => setTimeout(r, 1100));
    expect(await packXmind(doc, extras)).toBe(first);
    expect((await unpackXmind(first)).doc).toEqual(doc);
  });

  it("reads an unknown root class as logic-right and writes it back until the structure changes", async () => {
    const { doc } = await unpackXmind(await zipOf({ "content.json": JSON.stringify(FOREIGN) }));
    expect(doc.sheets[0].structure).toBe("logic-right");
    const rootClass = async (d: MindmapDocument) => {
      const z = await JSZip.loadAsync(await packXmind(d), { base64: true });
      return JSON.parse(await z.file("content.json")!.async("string"))[0].rootTopic.structureClass;
    };
    expect(await rootClass(doc)).toBe("org.xmind.ui.brace.right");
    const changed = { ...doc, sheets: [{ ...doc.sheets[0], structure: "org-down" as const }] };
    expect(await rootClass(changed)).toBe("org.xmind.ui.org-chart.down");
  });

  it("refuses a damaged content.json instead of opening the seed; a file without one opens as the seed with its entries kept", async () => {
    for (const content of ["{not json", "[]", '[{"id":"s","title":"no root"}]']) {
      await expect(unpackXmind(await zipOf({ "content.json": content, "resources/p.png": "p" }))).rejects.toBeInstanceOf(MindmapReadError);
    }
    await expect(unpackXmind("bm90IGEgemlw")).rejects.toBeInstanceOf(MindmapReadError);
    const { doc, extras } = await unpackXmind(await zipOf({ "content.xml": "<xmap/>" }));
    expect(doc.sheets[0].root.children.map((c) => c.title)).toEqual(["Topic 1", "Topic 2"]);
    expect(extras.map((e) => e.name)).toEqual(["content.xml"]);
  });

  it("refuses a content.json that inflates past its limit without inflating it whole", async () => {
    const zip = new JSZip();
    zip.file("content.json", new Uint8Array(80 * 1024 * 1024).fill(32));
    const bomb = await zip.generateAsync({ type: "uint8array", compression: "DEFLATE", compressionOptions: { level: 1 } });
    expect(bomb.length).toBeLessThan(400_000);
    await expect(unpackXmind(bomb)).rejects.toThrow(/past/);
  }, 30_000);

  it("seeds a map with a central topic and two children, all created at once, in the active sheet named in metadata", async () => {
    const { doc } = await unpackXmind(await createSeedXmindBase64("Ideas"));
    const [s] = doc.sheets;
    expect([s.title, s.structure, s.root.title, s.root.children.map((c) => c.title)]).toEqual([
      "Sheet 1",
      "logic-right",
      "Ideas",
      ["Topic 1", "Topic 2"],
    ]);
    expect(new Set([...walkTopics(s.root)].map((t) => t.createdAt)).size).toBe(1);
    expect(s.root.id).toMatch(/^[0-9a-f]{32}$/);
    const two = [FOREIGN[0], { ...FOREIGN[0], id: "s2" }];
    const file = await zipOf({ "content.json": JSON.stringify(two), "metadata.json": JSON.stringify({ activeSheetId: "s2" }) });
    expect((await unpackXmind(file)).doc.activeSheetId).toBe("s2");
  });
});

describe("operations", () => {
  const root = topic("r", "R", [topic("a", "A", [topic("a1", "A1")]), topic("b", "B")]);

  it("a move into the topic's own child, of the root or onto itself changes nothing", () => {
    expect(moveTopic(root, "a", "a1")).toBe(root);
    expect(moveTopic(root, "r", "b")).toBe(root);
    expect(moveTopic(root, "a", "a")).toBe(root);
    const moved = moveTopic(root, "a1", "b", 5);
    expect(moved.children[1].children.map((c) => c.id)).toEqual(["a1"]);
    expect(root.children[0].children).toHaveLength(1);
  });

  it("deleting the only sheet is refused; deleting the active one activates the sheet now at its place", () => {
    const one: MindmapDocument = { sheets: [sheetOf("x", "X", root)], activeSheetId: "x" };
    expect(deleteSheet(one, "x")).toBe(one);
    const three: MindmapDocument = { sheets: ["x", "y", "z"].map((id) => sheetOf(id, id, root)), activeSheetId: "y" };
    expect(deleteSheet(three, "y").activeSheetId).toBe("z");
    expect(deleteSheet({ ...three, activeSheetId: "z" }, "z").activeSheetId).toBe("y");
  });
});

describe("copied branches", () => {
  const sheet = sheetOf("s", "S", topic("r", "R", [topic("a", "A", [topic("a1", "A1", [], { updatedAt: "2024-01-01" })]), topic("b", "B")]), {
    relationships: [
      { id: "in", fromId: "a", toId: "a1" },
      { id: "out", fromId: "a", toId: "b" },
    ],
  });

  it("pasting the same branch twice gives two copies with distinct ids, relationships remapped", () => {
    const branch = parseBranch(serializeBranch(makeBranch(sheet, "a")!))!;
    expect(branch.relationships.map((r) => r.id)).toEqual(["in"]);
    const once = pasteBranch(sheet, "b", branch, "2025-05-05T00:00:00Z");
    const twice = pasteBranch(once, "b", branch, "2025-05-05T00:00:00Z");
    const ids = [...walkTopics(twice.root)].map((t) => t.id);
    expect(new Set(ids).size).toBe(ids.length);
    expect(ids).toHaveLength(8);
    const copies = twice.root.children[1].children;
    expect(copies.every((c) => c.createdAt === "2025-05-05T00:00:00Z" && c.children[0].updatedAt === undefined)).toBe(true);
    const pasted = twice.relationships.slice(2);
    expect(pasted.map((r) => [r.fromId, r.toId])).toEqual(copies.map((c) => [c.id, c.children[0].id]));
    expect(new Set(twice.relationships.map((r) => r.id)).size).toBe(4);
  });

  it("refuses a branch of 10,001 topics, one deeper than 256 levels, and malformed ones", () => {
    const wide = topic(
      "w",
      "W",
      Array.from({ length: 10_000 }, (_, i) => topic(`c${i}`, "c")),
    );
    const clip = (t: Topic, rels: unknown[] = []) => JSON.stringify({ kind: "orvane/mindmap-topic", version: 1, topic: t, relationships: rels });
    expect(parseBranch(clip(wide))).toBeNull();
    expect(parseBranch(clip({ ...wide, children: wide.children.slice(1) }))).not.toBeNull();
    let deep = topic("d", "d");
    for (let i = 0; i < 256; i++) deep = topic(`d${i}`, "d", [deep]);
    expect(parseBranch(clip(deep))).toBeNull();
    expect(parseBranch(clip(topic("a", "A"), [{ id: "r", fromId: "a", toId: "elsewhere" }]))).toBeNull();
    expect(parseBranch(clip({ id: "a", title: "A" } as Topic))).toBeNull();
    expect(parseBranch(JSON.stringify({ kind: "orvane/mindmap-topic", version: 2, topic: topic("a", "A"), relationships: [] }))).toBeNull();
  });
});

describe("the union of maps", () => {
  const two: MindmapDocument = {
    sheets: [sheetOf("p", "Q3", topic("r1", "Plan")), sheetOf("q", "Risks", topic("r2", "R"))],
    activeSheetId: "q",
  };
  const src = (workspaceName: string, name: string, doc: MindmapDocument): UnionSource => ({
    root: `/${workspaceName}`,
    relPath: name,
    name,
    workspaceName,
    doc,
  });

  it("a sheet of a two-sheet source renamed in the union reaches that source; one left alone keeps its own title", () => {
    const sources = [src("w", "Plan.xmind", two)];
    const union = composeUnion(sources);
    expect(union.sheets.map((s) => s.title)).toEqual(["Plan · Q3", "Plan · Risks"]);
    const renamed = { ...union, sheets: union.sheets.map((s, i) => (i === 0 ? { ...s, title: "Q4" } : s)) };
    const [back] = splitUnion(renamed, sources);
    expect(back.sheets.map((s) => [s.id, s.title])).toEqual([
      ["p", "Q4"],
      ["q", "Risks"],
    ]);
    expect(back.activeSheetId).toBe("p");
    expect(splitUnion(union, sources)[0]).toEqual({ ...two, activeSheetId: "p" });
  });

  it("titles same-named sources by their workspaces", () => {
    const one: MindmapDocument = { sheets: [sheetOf("x", "Sheet 1", topic("r", "R"))], activeSheetId: "x" };
    const union = composeUnion([src("Work", "Roadmap.xmind", one), src("Home", "roadmap.xmind", one), src("Home", "Other.xmind", one)]);
    expect(union.sheets.map((s) => s.title)).toEqual(["Work · Roadmap", "Home · roadmap", "Other"]);
  });
});

describe("links after moves", () => {
  it("rewrites document links of the moved path in the same workspace, to the destination root", () => {
    const doc: MindmapDocument = {
      sheets: [
        sheetOf(
          "s",
          "S",
          topic("r", "R", [
            topic("a", "A", [], {
              refs: [
                { kind: "note", root: "/ws/", relPath: "./Docs/Old.md", name: "Old" },
                { kind: "note", root: "/other", relPath: "Docs/Old.md" },
                { kind: "reminder", id: "Docs/Old.md" },
              ],
            }),
          ]),
        ),
      ],
      activeSheetId: "s",
    };
    const r = rewriteRefs(doc, [{ fromRoot: "/ws", from: "docs/old.md", toRoot: "/ws2", to: "New.md" }]);
    expect(r.changed).toBe(true);
    expect(r.references).toBe(1);
    expect(r.doc.sheets[0].root.children[0].refs).toEqual([
      { kind: "note", root: "/ws2", relPath: "New.md", name: "Old" },
      { kind: "note", root: "/other", relPath: "Docs/Old.md" },
      { kind: "reminder", id: "Docs/Old.md" },
    ]);
    expect(rewriteRefs(doc, [{ fromRoot: "/ws", from: "x.md", toRoot: "/ws", to: "y.md" }]).doc).toBe(doc);
  });
});

describe("text for prompts", () => {
  const root = topic("r", "Launch", [
    topic("a", "Design   work", [topic("a1", "Mock-ups", [], { markers: ["task-half"] }), topic("a2", "Review", [], { markers: ["task-done"] })], {
      dueDate: "2025-03-01T10:00:00Z",
      note: "first\n pass",
    }),
    topic("b", "Lonely"),
  ]);

  it("outlines topics with due dates and memos, down to the deepest level asked", () => {
    const doc: MindmapDocument = { sheets: [sheetOf("s", "S", root)], activeSheetId: "s" };
    expect(outlineForPrompt(doc, { maxDepth: 1 })).toBe("- Launch\n  - Design work (기한 2025-03-01) — first pass\n  - Lonely");
    expect(outlineForPrompt({ sheets: [sheetOf("s", "", root), sheetOf("t", "T", topic("x", "X"))], activeSheetId: "s" }, { maxLines: 2 })).toBe(
      "# 시트\n- Launch",
    );
  });

  it("reviews a sheet: ranked findings, consistency notes and the count line", () => {
    const texts = reviewFacts(sheetOf("s", "S", root)).map((f) => f.text);
    expect(texts.slice(0, 4)).toEqual(["진행 중 표시", "완료 표시", "기한 2025-03-01T10:00:00Z", "메모: first\n pass"]);
    expect(texts).toContain('선행 "Mock-ups" 이(가) 진행 중인데 이 노드는 완료 표시');
    expect(texts).toContain("최상위 브랜치인데 하위 노드·연결 문서·메모가 없음 (고립 노드)");
    expect(texts.at(-1)).toBe("시트 노드 5개 · 완료 표시 1개 · 기한 있는 노드 1개");
  });
});
