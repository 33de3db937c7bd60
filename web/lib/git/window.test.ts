import { describe, expect, it } from "vitest";

import type { GitBranch, GitCommit, GitCommitDetail, PrDetail } from "./types";
import {
  batchPrompt,
  batchWorktreeCandidates,
  checkoutTarget,
  cutBody,
  escapeTarget,
  explainCommitPrompt,
  graphCellBackground,
  groupBranches,
  laneColor,
  layoutGraph,
  refLabel,
  stateSummary,
  summarizePrPrompt,
  wipCellSvg,
  withState,
} from "./window";

const c = (hash: string, parents: string[] = [], refs: string[] = []): GitCommit => ({
  hash,
  short: hash.slice(0, 7),
  parents,
  refs,
  author: "A",
  date: "now",
  subject: `s ${hash}`,
});
const shape = (commits: GitCommit[]) => {
  const { rows, lanes } = layoutGraph(commits);
  return { lanes, rows: rows.map(({ commit, col, through, top, bottom }) => [commit.hash, col, through, top, bottom]) };
};

describe("graph layout", () => {
  it.each([
    [
      "a linear history keeps one lane",
      [c("c", ["b"]), c("b", ["a"]), c("a")],
      1,
      [
        ["c", 0, [], [], [0]],
        ["b", 0, [], [0], [0]],
        ["a", 0, [], [0], []],
      ],
    ],
    [
      "a merge of two root parents opens a lane that ends at the second parent",
      [c("m", ["a", "b"]), c("a"), c("b")],
      2,
      [
        ["m", 0, [], [], [0, 1]],
        ["a", 0, [1], [0], []],
        ["b", 1, [], [1], []],
      ],
    ],
    [
      "two lines ending in a common ancestor both end in its dot",
      [c("m", ["a", "b"]), c("a", ["r"]), c("b", ["r"]), c("r")],
      2,
      [
        ["m", 0, [], [], [0, 1]],
        ["a", 0, [1], [0], [0]],
        ["b", 1, [0], [1], [1]],
        ["r", 0, [], [0, 1], []],
      ],
    ],
  ])("%s", (_, commits, lanes, rows) => {
    expect(shape(commits)).toEqual({ lanes, rows });
  });

  // each background layer as its kind (a strip, or a stripe falling or rising left to right),
  // its box and its colour
  const layers = (background: string) =>
    background.split(/(?<=no-repeat), /).map((layer) => {
      const kind = layer.startsWith("radial")
        ? "dot"
        : layer.includes("to top right")
          ? "falling"
          : layer.includes("to bottom right")
            ? "rising"
            : "strip";
      const box =
        kind === "dot"
          ? layer
              .match(/at (\S+) (\S+),/)!
              .slice(1)
              .join(" ")
          : layer.match(/\) ([^()]*) no-repeat$/)![1];
      return `${kind} ${box} ${layer.match(/#[0-9a-f]{6}/)![0]}`;
    });
  it.each([
    [
      "a lane passing, a line ending in the dot from the right, a line down to the left lane and a merge leaving to the right",
      { col: 0, through: [2], top: [1], bottom: [0, 1] },
      [
        `dot 16px 15px ${laneColor(0)}`,
        `strip 47.2px 0px / 1.6px 30px ${laneColor(2)}`,
        `rising 16px 0px / 16px 15px ${laneColor(1)}`,
        `strip 15.2px 15px / 1.6px 15px ${laneColor(0)}`,
        `falling 16px 15px / 16px 15px ${laneColor(1)}`,
      ],
    ],
    [
      "a line ending from the left and one leaving to the left, in lane 10's colour",
      { col: 11, through: [], top: [10], bottom: [10] },
      [`dot 192px 15px ${laneColor(1)}`, `falling 176px 0px / 16px 15px ${laneColor(0)}`, `rising 176px 15px / 16px 15px ${laneColor(0)}`],
    ],
  ])("paints %s", (_, row, expected) => {
    expect(layers(graphCellBackground(row))).toEqual(expected);
  });

  it("draws the working-tree row's dot hollow and dashed in its lane", () => {
    const svg = new DOMParser().parseFromString(wipCellSvg(1, 3), "image/svg+xml").documentElement;
    const dot = svg.querySelector("circle")!;
    expect([
      svg.getAttribute("width"),
      dot.getAttribute("cx"),
      dot.getAttribute("fill"),
      dot.getAttribute("stroke"),
      dot.getAttribute("stroke-dasharray"),
    ]).toEqual(["64", "32", "none", laneColor(1), "2 2"]);
  });

  it("colours repeat every ten lanes", () => {
    expect(laneColor(10)).toBe(laneColor(0));
    expect(laneColor(11)).toBe(laneColor(1));
    expect(laneColor(0)).not.toBe(laneColor(1));
  });
});

describe("branches and refs", () => {
  const b = (name: string, remote = false, current = false): GitBranch => ({ name, remote, current });
  it("groups by the part before the first slash, in first-seen order", () => {
    const groups = groupBranches([b("main"), b("feature/a"), b("fix"), b("feature/b")]);
    expect(groups.map((g) => (g.kind === "folder" ? [g.name, g.branches.map((x) => x.label)] : g.label))).toEqual([
      "main",
      ["feature", ["a", "b"]],
      "fix",
    ]);
    const remote = groupBranches([b("origin/feature/a", true)]);
    expect(remote[0]).toMatchObject({ kind: "folder", name: "origin", branches: [{ label: "feature/a" }] });
  });
  it.each([
    [b("origin/feature/a", true), "feature/a"],
    [b("feature/a"), "feature/a"],
    [b("upstream/main", true), "main"],
  ])("checks out %o as %s", (branch, target) => expect(checkoutTarget(branch)).toBe(target));
  it.each([
    ["HEAD", "head", "HEAD"],
    ["tag: v1.0", "tag", "v1.0"],
    ["origin/main", "remote", "origin/main"],
    ["main", "local", "main"],
  ])("ref %s is %s", (ref, kind, text) => expect(refLabel(ref)).toEqual({ kind, text }));

  it("offers for batch worktrees only local, not current and not checked out branches", () => {
    const wts = [{ branch: "main" }, { branch: "taken" }];
    expect(batchWorktreeCandidates([b("main", false, true), b("origin/x", true)], wts)).toEqual([]);
    expect(batchWorktreeCandidates([b("taken"), b("free"), b("origin/free", true)], wts).map((x) => x.name)).toEqual(["free"]);
  });
});

describe("escape order", () => {
  it.each([
    [{ diff: true, aiMenu: true, repoMenu: true }, "diff"],
    [{ diff: false, aiMenu: true, repoMenu: true }, "aiMenu"],
    [{ diff: false, aiMenu: false, repoMenu: true }, "repoMenu"],
    [{ diff: false, aiMenu: false, repoMenu: false }, "window"],
  ] as const)("%o closes %s", (open, target) => expect(escapeTarget(open)).toBe(target));
});

describe("texts for the AI chat", () => {
  const status = { isRepo: true, branch: "main", ahead: 1, behind: 2, upstream: "origin/main", staged: [], unstaged: [], conflicted: [] };
  it("summarises the repository's state", () => {
    const commits = [c("1111111aaa", [], ["main"]), c("2222222bbb")];
    expect(stateSummary({ root: "/r", status, worktreeCount: 2, stashCount: 1, openRequestCount: 3, commits })).toBe(
      [
        "저장소: /r",
        "브랜치: main (upstream origin/main, ahead 1 / behind 2)",
        "변경: staged 0 / unstaged 0 / conflicted 0",
        "워크트리 2개 · 스태시 1개 · 열린 PR/MR 3개",
        "최근 커밋:",
        "- 1111111 s 1111111aaa",
        "- 2222222 s 2222222bbb",
      ].join("\n"),
    );
    expect(
      stateSummary({ root: "/r", status: { ...status, upstream: "" }, worktreeCount: 0, stashCount: 0, openRequestCount: 0, commits: [] }),
    ).toContain("브랜치: main (upstream 없음)");
    expect(withState("Q", "S")).toBe("Q\n\n[현재 git 상태]\nS");
  });

  it("lists the branches of a batch with their kind and tip", () => {
    const text = batchPrompt(
      "Q",
      [
        { name: "main", remote: false, current: true },
        { name: "origin/x", remote: true, current: false },
      ],
      [c("abcdef012", [], ["main"])],
      "S",
    );
    expect(text).toBe("Q\n\n- main (local, current, tip abcdef0)\n- origin/x (remote, tip unknown)\n\n[현재 git 상태]\nS");
  });

  it("explains a commit with at most 30 of its files", () => {
    const detail: GitCommitDetail = {
      hash: "h",
      short: "h",
      parents: [],
      refs: [],
      author: "A",
      authorEmail: "a@x",
      date: "2026-01-01",
      relDate: "",
      subject: "Sub",
      body: "",
      files: Array.from({ length: 40 }, (_, i) => ({
        path: `f${i}`,
        origPath: i === 0 ? "old" : "",
        status: i === 0 ? "R" : "M",
        additions: 1,
        deletions: 0,
      })),
      additions: 40,
      deletions: 0,
    };
    const text = explainCommitPrompt(detail);
    expect(
      text.startsWith(
        "다음 git 커밋을 설명해줘. 무엇이 왜 바뀌었는지, 영향 범위와 주의할 점을 요약해줘.\n\n커밋: h — Sub\n작성자: A <a@x> · 2026-01-01\n변경: 파일 40개, +40 −0\n파일 목록:\n- R f0 (← old)\n",
      ),
    ).toBe(true);
    expect(text.split("\n").filter((l) => l.startsWith("- "))).toHaveLength(30);
    expect(text).not.toContain("refs:");
    expect(text).not.toContain("커밋 본문");
  });

  it("cuts every body of a request summary at 4,000 characters", () => {
    const long = "x".repeat(4_001);
    expect(cutBody(long)).toBe(`${"x".repeat(4_000)}\n…`);
    expect(cutBody("x".repeat(4_000))).toBe("x".repeat(4_000));
    const pr: PrDetail = {
      number: 7,
      title: "T",
      body: long,
      state: "OPEN",
      isDraft: true,
      author: "u",
      headBranch: "h",
      baseBranch: "main",
      url: "",
      createdAt: "",
      updatedAt: "",
      additions: 1,
      deletions: 2,
      changedFiles: 3,
      comments: [{ author: "c", body: long, createdAt: "t", url: "" }],
      reviews: [{ author: "r", state: "", body: "", submittedAt: "" }],
      files: [],
    };
    const text = summarizePrPrompt(pr);
    expect(text).toContain("\n\nPR #7: T [OPEN, draft]\n브랜치: h → main · 작성자: u\n변경: 파일 3개, +1 −2\n본문:\n");
    expect(text).toContain(`코멘트:\n- c (t): ${"x".repeat(4_000)}\n…`);
    expect(text).not.toContain("x".repeat(4_001));
    expect(text).not.toContain("리뷰:");
  });
});
