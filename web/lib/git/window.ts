// The git window's rules, without React: the commit-graph layout, the branch grouping and
// checkout targets, ref labels, the Escape order, batch worktree candidates, and the texts the
// window hands the AI chat (the repository's state, a commit, a request, a branch batch).
import type { GitBranch, GitCommit, GitCommitDetail, GitStatus, GitWorktree, PrDetail } from "./types";
import { changedCount, suggestWorktreePath } from "./files";

export const LANE_WIDTH = 16;
export const ROW_HEIGHT = 30;
export const DOT_RADIUS = 4;
export const LANE_COLORS = ["#2383e2", "#e0a23a", "#21a366", "#c6538c", "#d24726", "#8e44ad", "#00add8", "#cc342d", "#3572a5", "#7c5cff"] as const;

export const laneColor = (lane: number): string => LANE_COLORS[((lane % LANE_COLORS.length) + LANE_COLORS.length) % LANE_COLORS.length];
export const laneX = (lane: number): number => LANE_WIDTH * lane + LANE_WIDTH;
export const graphWidth = (lanes: number): number => (lanes + 1) * LANE_WIDTH;

export interface GraphRow {
  commit: GitCommit;
  col: number;
  /** Lines passing the row, lines ending in the dot from above, lines leaving it downwards. */
  through: number[];
  top: number[];
  bottom: number[];
}

type CellShape = Pick<GraphRow, "col" | "through" | "top" | "bottom">;

/** One straight line of a graph row, in the row's own pixels, with its lane. */
export interface GraphLine {
  x1: number;
  y1: number;
  x2: number;
  y2: number;
  lane: number;
}

/**
 * The lines of one graph row (a row high): a full-height line per lane passing, a line from the
 * top of each lane ending in the dot, and one from the dot to the bottom of each lane leaving it.
 * The dot sits at half height in the centre of the commit's lane.
 */
export function graphLines(row: CellShape): GraphLine[] {
  const x = laneX(row.col);
  const mid = ROW_HEIGHT / 2;
  return [
    ...row.through.map((l) => ({ x1: laneX(l), y1: 0, x2: laneX(l), y2: ROW_HEIGHT, lane: l })),
    ...row.top.map((l) => ({ x1: laneX(l), y1: 0, x2: x, y2: mid, lane: l })),
    ...row.bottom.map((l) => ({ x1: x, y1: mid, x2: laneX(l), y2: ROW_HEIGHT, lane: l })),
  ];
}

const STROKE = 1.6;
const painted = new Map<string, string>();

/**
 * A graph row drawn as CSS background layers, so that a row's drawing is one box with no elements
 * inside: the dot as a radial gradient; each vertical line as a filled strip; each slanted line
 * as the diagonal stripe of the box it spans. Rows of one shape share one string.
 */
export function graphCellBackground(row: CellShape): string {
  const key = `${row.col}|${row.through.join(",")}|${row.top.join(",")}|${row.bottom.join(",")}`;
  const known = painted.get(key);
  if (known !== undefined) return known;
  const half = STROKE / 2;
  const layer = (line: GraphLine) => {
    const color = laneColor(line.lane);
    const top = Math.min(line.y1, line.y2);
    const height = Math.abs(line.y2 - line.y1);
    if (line.x1 === line.x2) return `linear-gradient(${color}, ${color}) ${line.x1 - half}px ${top}px / ${STROKE}px ${height}px no-repeat`;
    const left = Math.min(line.x1, line.x2);
    const width = Math.abs(line.x2 - line.x1);
    // "to top right" stripes run from the top-left corner to the bottom-right one
    const falling = (line.x2 - line.x1) * (line.y2 - line.y1) > 0;
    return (
      `linear-gradient(to ${falling ? "top" : "bottom"} right, transparent calc(50% - ${half}px), ${color} calc(50% - ${half}px), ` +
      `${color} calc(50% + ${half}px), transparent calc(50% + ${half}px)) ${left}px ${top}px / ${width}px ${height}px no-repeat`
    );
  };
  const dot = `radial-gradient(circle ${DOT_RADIUS + 0.5}px at ${laneX(row.col)}px ${ROW_HEIGHT / 2}px, ${laneColor(row.col)} ${DOT_RADIUS - 0.5}px, transparent ${DOT_RADIUS + 0.5}px) no-repeat`;
  const background = [dot, ...graphLines(row).map(layer)].join(", ");
  if (painted.size >= 4_096) painted.clear();
  painted.set(key, background);
  return background;
}

/** The working-tree row's drawing: a hollow, dashed dot in `col`, `lanes` wide. */
export function wipCellSvg(col: number, lanes: number): string {
  const color = laneColor(col);
  return (
    `<svg class="orv-gitgraph__cell" width="${graphWidth(lanes)}" height="${ROW_HEIGHT}" aria-hidden="true">` +
    `<circle cx="${laneX(col)}" cy="${ROW_HEIGHT / 2}" r="${DOT_RADIUS}" fill="none" stroke="${color}" stroke-width="${STROKE}" stroke-dasharray="2 2"/></svg>`
  );
}

/** Lays out commits (newest first) into lanes: one row per commit and the number of lanes. */
export function layoutGraph(commits: readonly GitCommit[]): { rows: GraphRow[]; lanes: number } {
  const lanes: (string | null)[] = [];
  const rows: GraphRow[] = [];
  let widest = 0;
  const take = (hash: string) => {
    let at = lanes.indexOf(hash);
    if (at < 0) at = lanes.indexOf(null);
    if (at < 0) at = lanes.push(null) - 1;
    lanes[at] = hash;
    return at;
  };
  for (const commit of commits) {
    const top: number[] = [];
    const through: number[] = [];
    lanes.forEach((expects, i) => {
      if (expects === commit.hash) top.push(i);
      else if (expects != null) through.push(i);
    });
    let col = top[0] ?? lanes.indexOf(null);
    if (col < 0) col = lanes.push(null) - 1;
    for (const i of top) lanes[i] = null;
    const bottom: number[] = [];
    const [first, ...more] = commit.parents;
    if (first != null) {
      lanes[col] = first;
      bottom.push(col);
    } else lanes[col] = null;
    for (const parent of more) {
      const at = take(parent);
      if (!bottom.includes(at)) bottom.push(at);
    }
    rows.push({ commit, col, through, top, bottom });
    widest = Math.max(widest, col, ...through, ...top, ...bottom);
    while (lanes.length > 0 && lanes[lanes.length - 1] == null) lanes.pop();
  }
  return { rows, lanes: Math.max(1, widest + 1) };
}

export type BranchGroup<B extends { name: string } = GitBranch> =
  | { kind: "branch"; branch: B; label: string }
  | { kind: "folder"; name: string; branches: { branch: B; label: string }[] };

/** Top-level branches and folders (the part before the first "/"), in first-seen order. */
export function groupBranches<B extends { name: string }>(branches: readonly B[]): BranchGroup<B>[] {
  const out: BranchGroup<B>[] = [];
  const folders = new Map<string, Extract<BranchGroup<B>, { kind: "folder" }>>();
  for (const branch of branches) {
    const cut = branch.name.indexOf("/");
    if (cut < 0) {
      out.push({ kind: "branch", branch, label: branch.name });
      continue;
    }
    const name = branch.name.slice(0, cut);
    let folder = folders.get(name);
    if (!folder) {
      folder = { kind: "folder", name, branches: [] };
      folders.set(name, folder);
      out.push(folder);
    }
    folder.branches.push({ branch, label: branch.name.slice(cut + 1) });
  }
  return out;
}

/** What a double-click checks out: a remote branch without its remote's name, a local one as it is. */
export function checkoutTarget(branch: Pick<GitBranch, "name" | "remote">): string {
  if (!branch.remote) return branch.name;
  const cut = branch.name.indexOf("/");
  return cut < 0 ? branch.name : branch.name.slice(cut + 1);
}

export type RefKind = "head" | "tag" | "remote" | "local";

export function refLabel(ref: string): { kind: RefKind; text: string } {
  if (ref === "HEAD") return { kind: "head", text: ref };
  if (ref.startsWith("tag: ")) return { kind: "tag", text: ref.slice(5) };
  return { kind: ref.includes("/") ? "remote" : "local", text: ref };
}

/** The newest commit carrying `name` as a ref. */
export function newestWithRef(commits: readonly GitCommit[], name: string): GitCommit | undefined {
  return commits.find((c) => c.refs.includes(name));
}

export type EscapeTarget = "diff" | "aiMenu" | "repoMenu" | "window";

/** What Escape closes: the diff, else the AI menu, else the repository menu, else the window. */
export function escapeTarget(open: { diff: boolean; aiMenu: boolean; repoMenu: boolean }): EscapeTarget {
  if (open.diff) return "diff";
  if (open.aiMenu) return "aiMenu";
  if (open.repoMenu) return "repoMenu";
  return "window";
}

/** Selected branches a new worktree can hold: local, not current and not checked out anywhere. */
export function batchWorktreeCandidates(selected: readonly GitBranch[], worktrees: readonly Pick<GitWorktree, "branch">[]): GitBranch[] {
  const used = new Set(worktrees.map((w) => w.branch));
  return selected.filter((b) => !b.remote && !b.current && !used.has(b.name));
}

/** The worktree each candidate gets: beside the main worktree, named after its branch. */
export function batchWorktreePlan(candidates: readonly GitBranch[], worktrees: readonly GitWorktree[], root: string) {
  return candidates.map((b) => ({ path: suggestWorktreePath(worktrees, root, b.name), branch: b.name, createBranch: false }));
}

/** Distinct paths among the staged, unstaged and conflicted files. */
export function distinctChanged(status: Pick<GitStatus, "staged" | "unstaged" | "conflicted" | "changedCount"> | undefined): number {
  return status ? changedCount(status) : 0;
}

// --- texts for the AI chat ---

export const AI_PR_ITEMS = [
  { key: "gitk.aiPrAuto", suffix: "" },
  { key: "gitk.aiPrSingle", suffix: " --strategy single" },
  { key: "gitk.aiPrGroup", suffix: " --strategy group" },
  { key: "gitk.aiPrDry", suffix: " --dry-run" },
] as const;

export const AI_HELP_ITEMS = [
  {
    key: "gitk.aiHowPr",
    question: "이 저장소의 현재 상태에서 PR을 만들려면 어떤 절차가 좋을지 단계별로 알려줘 (커밋 정리 → push → PR 생성까지, 머지는 내가 직접 한다).",
  },
  {
    key: "gitk.aiMergeStrategy",
    question:
      "현재 브랜치를 기본 브랜치에 반영할 때 어떤 머지 전략(머지 커밋 / 스쿼시 / 리베이스)이 좋을지 이 상황 기준으로 추천하고 이유를 설명해줘. 실제 머지는 내가 직접 한다.",
  },
  {
    key: "gitk.aiWorktreeGuide",
    question:
      "이 저장소에서 병렬 작업을 위해 git worktree를 어떻게 구성하면 좋을지 알려줘 — 언제 만들고, 어떤 경로/브랜치 규칙으로 만들고, 끝나면 어떻게 정리하는지 명령어와 함께.",
  },
  {
    key: "gitk.aiConflictHelp",
    question: "지금 상태에서 머지/리베이스 충돌이 나면 어떻게 해결하는 게 좋을지, 그리고 충돌을 예방하는 방법을 알려줘.",
  },
  { key: "gitk.aiBranchCleanup", question: "머지됐거나 오래된 브랜치를 안전하게 정리하는 방법을 알려줘. 삭제해도 되는 브랜치를 고르는 기준도 함께." },
] as const;

export const COMPARE_QUESTION =
  "다음 브랜치들을 한 번에 비교해줘. 각 브랜치의 목적, 서로 겹치는 변경, 의존 관계, 충돌 가능성, 통합 순서를 표로 정리해줘.";
export const PR_PLAN_QUESTION =
  "다음 브랜치들을 동시에 검토해서 PR 계획을 만들어줘. 브랜치별 base, PR 제목, 요약, 선행 PR, 리뷰 순서와 병렬 처리 가능한 항목을 제안해줘. 실제 push·PR 생성·merge는 하지 마.";

export interface RepoState {
  root: string;
  status?: GitStatus | null;
  worktreeCount: number;
  stashCount: number;
  openRequestCount: number;
  commits: readonly GitCommit[];
}

/** The repository's state as the AI questions carry it. */
export function stateSummary(s: RepoState): string {
  const lines = [`저장소: ${s.root}`];
  if (s.status) {
    const st = s.status;
    const up = st.upstream ? ` (upstream ${st.upstream}, ahead ${st.ahead} / behind ${st.behind})` : " (upstream 없음)";
    lines.push(`브랜치: ${st.branch}${up}`);
    lines.push(`변경: staged ${st.staged.length} / unstaged ${st.unstaged.length} / conflicted ${st.conflicted.length}`);
  }
  lines.push(`워크트리 ${s.worktreeCount}개 · 스태시 ${s.stashCount}개 · 열린 PR/MR ${s.openRequestCount}개`);
  if (s.commits.length > 0) lines.push(["최근 커밋:", ...s.commits.slice(0, 5).map((c) => `- ${c.short} ${c.subject}`)].join("\n"));
  return lines.filter((l) => l !== "").join("\n");
}

export const withState = (question: string, summary: string): string => `${question}\n\n[현재 git 상태]\n${summary}`;

/** A branch batch question: the branches one per line, then the repository's state. */
export function batchPrompt(question: string, branches: readonly GitBranch[], commits: readonly GitCommit[], summary: string): string {
  const lines = branches.map((b) => {
    const tip = newestWithRef(commits, b.name)?.short ?? "unknown";
    return `- ${b.name} (${b.remote ? "remote" : "local"}${b.current ? ", current" : ""}, tip ${tip})`;
  });
  return withState(`${question}\n\n${lines.join("\n")}`, summary);
}

const join = (parts: readonly (string | null | false | undefined)[]) =>
  parts.filter((p): p is string => typeof p === "string" && p !== "").join("\n");

export const EXPLAIN_FILE_LIMIT = 30;

export function explainCommitPrompt(d: GitCommitDetail): string {
  const files = d.files
    .slice(0, EXPLAIN_FILE_LIMIT)
    .map((f) => `- ${f.status} ${f.path}${f.origPath ? ` (← ${f.origPath})` : ""}`)
    .join("\n");
  return join([
    "다음 git 커밋을 설명해줘. 무엇이 왜 바뀌었는지, 영향 범위와 주의할 점을 요약해줘.",
    `\n커밋: ${d.hash} — ${d.subject}`,
    `작성자: ${d.author} <${d.authorEmail}> · ${d.date}`,
    d.refs.length > 0 && `refs: ${d.refs.join(", ")}`,
    `변경: 파일 ${d.files.length}개, +${d.additions} −${d.deletions}`,
    `파일 목록:${files ? `\n${files}` : ""}`,
    d.body.trim() !== "" && `커밋 본문:\n${d.body}`,
  ]);
}

export const BODY_LIMIT = 4_000;
export const cutBody = (body: string): string => (body.length > BODY_LIMIT ? `${body.slice(0, BODY_LIMIT)}\n…` : body);

export function summarizePrPrompt(pr: PrDetail): string {
  const reviews = pr.reviews
    .filter((r) => r.state !== "" || r.body !== "")
    .slice(-10)
    .map((r) => `- ${r.author}: ${r.state}${r.body ? ` — ${cutBody(r.body)}` : ""}`);
  const comments = pr.comments.slice(-20).map((c) => `- ${c.author} (${c.createdAt}): ${cutBody(c.body)}`);
  return join([
    "다음 pull request 를 요약해줘. 목적, 리뷰/코멘트에서 나온 쟁점, 남은 할 일과 머지 전 확인사항을 정리해줘. (머지는 사람이 직접 한다)",
    `\nPR #${pr.number}: ${pr.title} [${pr.state}${pr.isDraft ? ", draft" : ""}]`,
    `브랜치: ${pr.headBranch} → ${pr.baseBranch} · 작성자: ${pr.author}`,
    `변경: 파일 ${pr.changedFiles}개, +${pr.additions} −${pr.deletions}`,
    `본문:\n${cutBody(pr.body)}`,
    reviews.length > 0 && ["리뷰:", ...reviews].join("\n"),
    comments.length > 0 && ["코멘트:", ...comments].join("\n"),
  ]);
}
