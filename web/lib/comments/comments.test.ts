import { afterEach, describe, expect, it } from "vitest";

import { fanOutDelete, fanOutFolderRename, fanOutRename } from "@/lib/workspace";

import {
  addComment,
  asksToCheck,
  clearSheetFocus,
  clampPanelWidth,
  coerceComments,
  commentsKey,
  readComments,
  readDecisionText,
  removeComment,
  requestSheetFocus,
  sheetCounts,
  sheetFocusRequest,
  subscribeCreatedComments,
  targetKey,
  threadsOf,
  upsertAdvisorComment,
  type Comment,
  type FileTarget,
} from "./index";

const ROOT = "/home/u/ws";
const note: FileTarget = { kind: "file", root: ROOT, relPath: "a.md", name: "a" };

function seed(list: unknown[]): void {
  localStorage.setItem(commentsKey(ROOT), JSON.stringify(list));
}

afterEach(() => localStorage.clear());

const base = { author: "user", body: "hi", createdAt: "", updatedAt: 1 };

describe("reading comments", () => {
  it.each([
    ["a file target without relPath", [{ ...base, id: "x", target: { kind: "file", root: ROOT } }], []],
    ["a reminder target without id", [{ ...base, id: "x", target: { kind: "reminder" } }], []],
    ["an unknown target kind", [{ ...base, id: "x", target: { kind: "mail", id: "1" } }], []],
    [
      "a second comment with the same id",
      [
        { ...base, id: "x", target: note, body: "first" },
        { ...base, id: "x", target: note, body: "second" },
      ],
      ["first"],
    ],
  ])("drops %s", (_name, raw, bodies) => {
    expect(coerceComments(raw).map((c) => c.body)).toEqual(bodies);
  });

  it("repairs authors, sheets without ids and missing times", () => {
    const [c] = coerceComments([{ id: "x", target: { ...note, sheetTitle: "S" }, author: "bot", body: "b" }]);
    expect(c).toEqual({ id: "x", target: note, author: "user", body: "b", createdAt: "", updatedAt: 0 });
  });

  it.each([
    [{ conclusion: " Dup note ", nextAction: "merge" }, { judge: "note", issueKey: "note:dup-note", status: "open", severity: 3, seenCount: 1, lastSeenAt: "" }],
    [
      { judge: "mindmap", status: "weird", conclusion: "노드 중복!!", nextAction: "x", severity: 9, seenCount: 2.7 },
      { judge: "mindmap", issueKey: "mindmap:노드-중복", status: "open", severity: 5, seenCount: 2 },
    ],
    [{ judge: "zzz", conclusion: "!!!", nextAction: "x", severity: -2, issueKey: "  k1 " }, { judge: "note", issueKey: "k1", severity: 0 }],
    [{ conclusion: "日本語だけ", nextAction: "x" }, { issueKey: "note:issue" }],
    [{ conclusion: "a".repeat(60), nextAction: "x" }, { issueKey: `note:${"a".repeat(48)}` }],
  ])("repairs advice %#", (advice, want) => {
    const [c] = coerceComments([{ ...base, id: "x", target: note, author: "ai-advisor", advice }]);
    expect(c.advice).toMatchObject(want);
  });

  it("drops advice without a conclusion or a next action, and bad refs", () => {
    const [a, b] = coerceComments([
      { ...base, id: "a", target: note, advice: { conclusion: "c", nextAction: " " } },
      { ...base, id: "b", target: note, advice: { conclusion: "c", nextAction: "n", evidence: [{ ref: { relPath: "n.md" }, fact: " f " }, { ref: {}, fact: "f" }], related: [{ kind: "task", id: "t1" }] } },
    ]);
    expect(a.advice).toBeUndefined();
    expect(b.advice?.evidence).toEqual([{ ref: { kind: "note", label: "n.md", relPath: "n.md" }, fact: "f" }]);
    expect(b.advice?.related).toEqual([{ kind: "note", label: "t1", id: "t1" }]);
  });

  const node = (label: string) => ({ kind: "note", label });
  it.each([
    ["checklist capped at 6 items", { type: "checklist", subject: node("s"), items: Array.from({ length: 9 }, (_, i) => ({ label: `i${i}` })) }, (d: any) => d.items.length, 6],
    ["checklist without items", { type: "checklist", subject: node("s"), items: [] }, (d: any) => d, undefined],
    ["link-map capped at 4 targets", { type: "link-map", source: node("s"), targets: Array.from({ length: 7 }, (_, i) => node(`t${i}`)) }, (d: any) => d.targets.length, 4],
    ["conflict needs two sides", { type: "conflict", issue: "x", sides: [{ node: node("a"), claim: "c" }] }, (d: any) => d, undefined],
    ["flow capped at 5 steps", { type: "flow", steps: Array.from({ length: 8 }, (_, i) => node(`s${i}`)) }, (d: any) => d.steps.length, 5],
    ["labels collapsed and cut to 120", { type: "flow", steps: [node(`a  \n b${"x".repeat(200)}`), node("b")] }, (d: any) => d.steps[0].label.length, 120],
    ["unknown node kind", { type: "flow", steps: [{ kind: "planet", label: "p" }, node("b")] }, (d: any) => d, undefined],
    ["unknown type", { type: "pie" }, (d: any) => d, undefined],
  ])("diagram: %s", (_name, diagram, pick, want) => {
    const [c] = coerceComments([{ ...base, id: "x", target: note, diagram }]);
    expect(c.diagram === undefined ? undefined : pick(c.diagram)).toEqual(want);
  });

  it("keys file targets by normalised root and exact path, sheets apart", () => {
    expect(targetKey({ ...note, root: `${ROOT}/` })).toBe(`file:${ROOT}:a.md`);
    expect(targetKey({ ...note, sheetId: "s 1" })).toBe(`file:${ROOT}:a.md:sheet:s%201`);
    expect(targetKey({ kind: "contact", id: "c1" })).toBe("contact:c1");
  });
});

describe("comment operations", () => {
  const advisor = (status: string): Comment =>
    ({ id: "adv", target: note, author: "ai-advisor", body: "b", createdAt: "", updatedAt: 1, advice: { conclusion: "c", nextAction: "n", status } }) as unknown as Comment;

  it.each([
    ["user", "open", "checking"],
    ["ai-agent", "open", "open"],
    ["ai-review", "open", "open"],
    ["user", "resolved", "resolved"],
  ] as const)("a reply by %s to an %s advice leaves it %s", (author, before, after) => {
    seed([advisor(before)]);
    addComment(ROOT, { target: note, body: "looked", author, parentId: "adv" });
    expect(readComments(ROOT).find((c) => c.id === "adv")?.advice?.status).toBe(after);
  });

  it("adds nothing for a blank body and announces created comments", () => {
    const seen: string[] = [];
    const off = subscribeCreatedComments(ROOT, (c) => seen.push(c.body));
    expect(addComment(ROOT, { target: note, body: "  " })).toBeNull();
    addComment(ROOT, { target: note, body: " one " });
    off();
    expect(seen).toEqual(["one"]);
    expect(readComments(ROOT)[0]).toMatchObject({ body: "one", author: "user" });
  });

  it("removes a comment with its direct replies; an orphaned reply shows as top level", () => {
    seed([
      { ...base, id: "p", target: note },
      { ...base, id: "r1", target: note, parentId: "p" },
      { ...base, id: "r2", target: note, parentId: "r1" },
      { ...base, id: "other", target: note },
    ]);
    removeComment(ROOT, "p");
    const left = readComments(ROOT);
    expect(left.map((c) => c.id)).toEqual(["r2", "other"]);
    expect(threadsOf(left).map((t) => t.comment.id).sort()).toEqual(["other", "r2"]);
  });

  it("orders threads newest first and replies oldest first", () => {
    const list = coerceComments([
      { ...base, id: "old", target: note, updatedAt: 1 },
      { ...base, id: "new", target: note, updatedAt: 5 },
      { ...base, id: "b", target: note, parentId: "old", updatedAt: 9 },
      { ...base, id: "a", target: note, parentId: "old", updatedAt: 2 },
    ]);
    expect(threadsOf(list).map((t) => [t.comment.id, t.replies.map((r) => r.id)])).toEqual([
      ["new", []],
      ["old", ["a", "b"]],
    ]);
  });

  it("counts unresolved sheet comments per sheet", () => {
    const list = coerceComments([
      { ...base, id: "1", target: { ...note, sheetId: "s1" } },
      { ...base, id: "2", target: { ...note, sheetId: "s1" } },
      { ...base, id: "3", target: { ...note, sheetId: "s2" }, resolved: true },
      { ...base, id: "4", target: { ...note, sheetId: "s2" } },
      { ...base, id: "5", target: note },
      { ...base, id: "6", target: { ...note, relPath: "b.md", sheetId: "s1" } },
    ]);
    expect(sheetCounts(list, note)).toEqual({ bySheet: { s1: 2, s2: 1 }, total: 3 });
  });

  it("upserts an advisor finding: refreshed while unresolved, checking kept, seen counted", () => {
    const finding = { text: "body", advice: { issueKey: "k", conclusion: "c", nextAction: "n", related: [{ kind: "mindmap" as const, label: "x", nodeId: "n1" }] } };
    const first = upsertAdvisorComment(ROOT, finding, note, 10)!;
    expect(first.advice).toMatchObject({ seenCount: 1, nodeIds: ["n1"] });
    addComment(ROOT, { target: note, body: "checking it", parentId: first.id });
    const second = upsertAdvisorComment(ROOT, { ...finding, text: "body 2" }, note, 20)!;
    expect(second.id).toBe(first.id);
    expect(second).toMatchObject({ body: "body 2", advice: { status: "checking", seenCount: 2 } });
    expect(readComments(ROOT).filter((c) => c.author === "ai-advisor")).toHaveLength(1);
  });

  it("follows renames, folder moves and deletions through the fan-out", async () => {
    seed([
      { ...base, id: "1", target: { ...note, sheetId: "s", sheetTitle: "S" } },
      { ...base, id: "2", target: { ...note, relPath: "f/b.md" } },
      { ...base, id: "3", target: { ...note, relPath: "c.md" } },
    ]);
    await fanOutRename(ROOT, ROOT, [{ from: "a.md", to: "z/a2.md" }]);
    await fanOutFolderRename(ROOT, ROOT, "f", "g");
    await fanOutDelete(ROOT, ROOT, ["c.md"]);
    const byId = Object.fromEntries(readComments(ROOT).map((c) => [c.id, c.target]));
    expect(byId).toEqual({
      "1": { kind: "file", root: ROOT, relPath: "z/a2.md", name: "a2", sheetId: "s", sheetTitle: "S" },
      "2": { kind: "file", root: ROOT, relPath: "g/b.md", name: "a" },
    });
  });
});

describe("threads of a large list", { timeout: 60_000 }, () => {
  const N = 40_000;
  const comment = (id: string, updatedAt: number, parentId?: string): Comment => ({
    id,
    target: note,
    author: "user",
    body: id,
    createdAt: "",
    updatedAt,
    ...(parentId === undefined ? {} : { parentId }),
  });
  /** The same comments, each counting the reads of its `parentId` into `reads.n`. */
  function counting(list: readonly Comment[], reads: { n: number }): Comment[] {
    return list.map(({ parentId, ...rest }) => {
      const c = { ...rest } as Comment;
      Object.defineProperty(c, "parentId", { enumerable: parentId !== undefined, get: () => (reads.n++, parentId) });
      return c;
    });
  }
  const range = (n: number) => Array.from({ length: n }, (_, i) => i);

  // a scan of the whole list per thread read `parentId` N times per thread, and took 13.6 s on
  // the first case (6.2 s on the third here); one pass reads it once per comment
  it.each([
    ["top-level comments only", () => range(N).map((i) => comment(`c${i}`, i % 997)), N, 0],
    ["one thread of 39,999 replies", () => [comment("p", 5), ...range(N - 1).map((i) => comment(`r${i}`, N - i, "p"))], 1, N - 1],
    ["20,000 threads of one reply", () => range(N / 2).flatMap((i) => [comment(`p${i}`, i), comment(`r${i}`, i, `p${i}`)]), N / 2, N / 2],
    [
      "10,000 threads with a reply, a reply to it and an orphan",
      () =>
        range(N / 4).flatMap((i) => [
          comment(`p${i}`, i),
          comment(`r${i}`, i, `p${i}`),
          comment(`rr${i}`, i, `r${i}`),
          comment(`o${i}`, i, `gone${i}`),
        ]),
      N / 2,
      N / 4,
    ],
  ])("%s (40,000 comments)", (_, make, threadCount, replyCount) => {
    const list = make();
    expect(list).toHaveLength(N);
    const started = performance.now();
    const threads = threadsOf(list);
    const took = performance.now() - started;
    expect(threads).toHaveLength(threadCount);
    expect(threads.reduce((n, t) => n + t.replies.length, 0)).toBe(replyCount);
    const newestFirst = threads.every((t, i) => i === 0 || threads[i - 1].comment.updatedAt >= t.comment.updatedAt);
    const oldestFirst = threads.every((t) => t.replies.every((r, i) => i === 0 || t.replies[i - 1].updatedAt <= r.updatedAt));
    expect([newestFirst, oldestFirst]).toEqual([true, true]);
    // the count of reads is the measure; the time only backs it up, with room for a busy machine
    // (35 to 260 ms here with a load average of 13 to 40 on 8 cores, 1.6 s amid the whole suite)
    const reads = { n: 0 };
    expect(threadsOf(counting(list, reads))).toHaveLength(threadCount);
    expect(reads.n).toBeLessThanOrEqual(N);
    expect(took).toBeLessThan(5_000);
  });

  it("gives the threads and the order of a scan per thread, duplicates and ties included", () => {
    let seed = 7;
    const next = (n: number) => ((seed = (seed * 1_103_515_245 + 12_345) % 2_147_483_648), seed % n);
    const list = range(2_000).map((i) => {
      const id = next(10) === 0 ? `c${next(i + 1)}` : `c${i}`;
      const parent = next(3) === 0 ? undefined : next(8) === 0 ? `missing${i}` : next(9) === 0 ? id : `c${next(2_000)}`;
      return comment(id, next(40), parent);
    });
    const ids = new Set(list.map((c) => c.id));
    const scanned = list
      .filter((c) => !c.parentId || !ids.has(c.parentId))
      .sort((a, b) => b.updatedAt - a.updatedAt)
      .map((c) => ({ comment: c, replies: list.filter((r) => r.parentId === c.id && r.id !== c.id).sort((a, b) => a.updatedAt - b.updatedAt) }));
    const threads = threadsOf(list);
    expect(threads.length).toBeGreaterThan(400);
    expect(threads.map((t) => t.replies.length)).toEqual(scanned.map((t) => t.replies.length));
    expect(threads.every((t, i) => t.comment === scanned[i].comment && t.replies.every((r, j) => r === scanned[i].replies[j]))).toBe(true);
  });
});

describe("the sheet a comment asks for", () => {
  it("is held per file until it is done with, the file compared as every path is", () => {
    requestSheetFocus(`${ROOT}/`, "Maps/Plan.xmind", "s2");
    expect(sheetFocusRequest(ROOT, "/Maps/Plan.xmind")).toBe("s2");
    expect(sheetFocusRequest(ROOT, "maps/plan.xmind")).toBeNull();
    clearSheetFocus(ROOT, "Maps/Plan.xmind");
    expect(sheetFocusRequest(ROOT, "Maps/Plan.xmind")).toBeNull();
  });
});

describe("panel width", () => {
  it.each([
    [100, 240],
    [null, 640],
    [0, 640],
    ["0", 640],
    ["garbage", 640],
    [700.6, 701],
    [5000, 1200],
  ])("%s reads as %s", (stored, want) => {
    expect(clampPanelWidth(stored)).toBe(want);
  });
});

describe("decision map read from text", () => {
  it.each([
    [
      "Korean",
      "## 회의록과 계획 노트가 중복됨\n두 노트가 같은 일정을 다룬다. 일정이 서로 달라 오류가 생길 수 있다. 두 노트를 하나로 통합해야 한다.\n관련: [[회의록]]",
      { decision: "회의록과 계획 노트가 중복됨", evidence: "두 노트가 같은 일정을 다룬다.", impact: "일정이 서로 달라 오류가 생길 수 있다.", next: "두 노트를 하나로 통합해야 한다." },
    ],
    [
      "English with labels",
      "The plan misses the launch date.\nEvidence: the timeline ends in May\nRisk: the team may plan the wrong week\nNext: add the launch date to [[Plan|the plan]]",
      { decision: "The plan misses the launch date.", evidence: "the timeline ends in May", impact: "the team may plan the wrong week", next: "add the launch date to [[Plan|the plan]]" },
    ],
    [
      "Japanese",
      "**仕様書が古い**\n仕様書は先月のままです。\nAPI の変更で問題が出ます。\n最新版を確認してください。",
      { decision: "仕様書が古い", evidence: "仕様書は先月のままです。", impact: "API の変更で問題が出ます。", next: "最新版を確認してください。" },
    ],
    [
      "Korean cause and consequence",
      "일정 정리\n참고 자료가 부족하므로 출처를 확인해야 합니다.",
      { decision: "일정 정리", impact: "참고 자료가 부족하므로", next: "출처를 확인해야 합니다." },
    ],
  ])("%s", (_name, text, want) => {
    expect(readDecisionText(text)).toMatchObject(want);
  });

  it("collects plain wiki links once, not embeds", () => {
    expect(readDecisionText("See [[A]] and [[A|again]] and ![[img.png]] and [[B|Bee]].").references).toEqual([
      { target: "A", label: "A" },
      { target: "B", label: "Bee" },
    ]);
  });

  it.each([
    ["관련 문서를 확인하세요.", true],
    ["Please verify this.", true],
    ["最新版を確認してください。", true],
    ["확인한 뒤 답글로 결과를 남겨 주세요. 확인", false],
    ["Review it and reply with a comment. verify", false],
    ["Merge the notes.", false],
  ])("asks to check: %s → %s", (next, want) => {
    expect(asksToCheck(next)).toBe(want);
  });
});
