// The workspace analysis: the master reads the workspace (its notes' titles, samples of their
// texts, the current overview and PRD) and drafts the overview, memo and PRD and a team. A blank
// field is written at once; a field that differs becomes a "wsdoc:<field>" card, a proposed
// member a "teamrec:<slug>" card. One analysis or inbox analysis runs at a time per workspace.
// A secret note is never sampled; the notes' texts go into the prompt as data.
import { isCliProvider, type ModelCallSettings } from "@/lib/ai";
import { dispatchStoreChange } from "@/lib/client";
import { hasSecretEnvelope, isSecretFrontMatter } from "@/lib/secret";
import {
  WORKSPACE_INFO_CHANGED,
  coerceWorkspaceInfo,
  displayName,
  getWorkspaceApi,
  parseFrontMatter,
  readWorkspaceInfo,
  writeWorkspaceInfo,
  type WorkspaceInfoPatch,
} from "@/lib/workspace";

import { logActivity } from "../activity";
import { isObject } from "../codec";
import { finishRun, startRun } from "../runLog";
import { DATA_RULE, askHub, clip, currentModel, dataBlock, readObjectOrNull, type HubModel } from "../master";
import { isMaster, readTeam } from "../team";
import { inboxHost } from "./host";
import { suggestionSlug, type InboxSuggestion } from "./model";
import { claimRun, releaseRun } from "./service";
import { mergeWorkspaceAnalysis, readInbox, writeInbox } from "./store";

export const WS_ANALYZE_CHARS = 16_000;
export const WS_ANALYZE_TOKENS = 3_000;
export const WS_TITLES = 40;
export const WS_SAMPLES = 12;
export const WS_SAMPLE_CHARS = 1_200;
export const WS_GATHERED = 16;
export const WS_TEAM = 4;

export const WS_FIELDS = [
  { field: "overview", label: "개요" },
  { field: "memo", label: "메모" },
  { field: "prd", label: "PRD" },
] as const;
export type WorkspaceField = (typeof WS_FIELDS)[number]["field"];

export interface WorkspaceAnalysisInput {
  workspaceName: string;
  noteCount: number;
  noteTitles: readonly string[];
  overview: string;
  prd: string;
  samples: ReadonlyArray<{ title: string; text: string }>;
}

export interface WorkspaceDraft {
  overview: string;
  memo: string;
  prd: string;
  team: Array<{ name: string; role: string }>;
}

export const WS_ANALYZE_SYSTEM = [
  "당신은 이 워크스페이스의 마스터 에이전트예요. 노트 제목과 노트 발췌를 읽고 워크스페이스의 개요, 메모, PRD 초안과 이 일을 도울 역할별 에이전트 팀을 제안해요.",
  '답은 JSON 객체 하나만: {"overview": "...", "memo": "...", "prd": "...", "team": [{"name": "...", "role": "..."}]}. 각 문서는 Markdown으로 쓰고, 근거가 없으면 빈 문자열로 두세요. team은 최대 4명이에요.',
  DATA_RULE,
].join("\n");

/** The analysis's user message (16,000 characters). */
export function workspaceAnalysisPrompt(input: WorkspaceAnalysisInput): string {
  const samples = input.samples
    .slice(0, WS_SAMPLES)
    .map((s) => `### ${s.title}\n${[...s.text].slice(0, WS_SAMPLE_CHARS).join("")}`)
    .join("\n\n");
  const data = [
    input.noteTitles.length
      ? `노트 제목:\n${input.noteTitles
          .slice(0, WS_TITLES)
          .map((t) => `- ${t}`)
          .join("\n")}`
      : "",
    input.overview.trim() ? `현재 개요:\n${input.overview.trim()}` : "",
    input.prd.trim() ? `현재 PRD:\n${input.prd.trim()}` : "",
    samples ? `노트 발췌:\n${samples}` : "",
  ]
    .filter(Boolean)
    .join("\n\n");
  return clip(
    [`워크스페이스: ${input.workspaceName} (노트 ${input.noteCount}개)`, data ? dataBlock("워크스페이스 자료", data) : ""]
      .filter(Boolean)
      .join("\n\n"),
    WS_ANALYZE_CHARS,
  );
}

/** The model's drafts: three texts and at most four members of distinct names; null for no object. */
export function readWorkspaceDraft(answer: string): WorkspaceDraft | null {
  const v = readObjectOrNull(answer);
  if (!v) return null;
  const text = (x: unknown) => (typeof x === "string" ? x.trim() : "");
  const names = new Set<string>();
  const team: WorkspaceDraft["team"] = [];
  for (const m of Array.isArray(v.team) ? v.team : []) {
    if (team.length >= WS_TEAM) break;
    if (!isObject(m)) continue;
    const name = text(m.name);
    if (!name || names.has(name.toLowerCase())) continue;
    names.add(name.toLowerCase());
    team.push({ name, role: text(m.role) });
  }
  return { overview: text(v.overview), memo: text(v.memo), prd: text(v.prd), team };
}

export interface DraftOutcome {
  /** The blank fields to fill. */
  patch: WorkspaceInfoPatch;
  cards: InboxSuggestion[];
}

/** What a draft does: blank fields filled, differing ones and new members as cards. */
export function draftOutcome(
  draft: WorkspaceDraft,
  current: Partial<Record<WorkspaceField, string | undefined>>,
  memberNames: readonly string[],
  now: number,
): DraftOutcome {
  const createdAt = new Date(now).toISOString();
  const patch: WorkspaceInfoPatch = {};
  const cards: InboxSuggestion[] = [];
  for (const { field, label } of WS_FIELDS) {
    const next = draft[field];
    if (!next) continue;
    const had = current[field]?.trim() ?? "";
    if (!had) patch[field] = next;
    else if (had !== next)
      cards.push({
        id: `wsdoc:${field}`,
        kind: "workspace-doc",
        title: `${label} 업데이트 제안`,
        detail: "마스터 에이전트가 새 초안을 제안했어요. 적용하면 현재 내용을 대체합니다.",
        priority: 65,
        status: "new",
        action: { type: "apply-workspace-doc", field, content: next },
        createdAt,
      });
  }
  const taken = new Set(memberNames.map((n) => n.trim().toLowerCase()));
  for (const m of draft.team) {
    if (taken.has(m.name.toLowerCase())) continue;
    cards.push({
      id: `teamrec:${suggestionSlug(m.name)}`,
      kind: "team-setup",
      title: `${m.name} 에이전트 추가`,
      detail: m.role || "이 워크스페이스를 도울 역할별 에이전트예요.",
      priority: 50,
      status: "new",
      action: { type: "add-team-member", name: m.name, role: m.role },
      createdAt,
    });
  }
  return { patch, cards };
}

/** Up to 16 notes of the workspace, newest first, titled "[<folder>] <title>"; secret notes left out. */
export async function gatherSamples(root: string): Promise<{ titles: string[]; count: number; samples: Array<{ title: string; text: string }> }> {
  const scan = await getWorkspaceApi(root)
    .scan()
    .catch(() => []);
  const sorted = [...scan].sort((a, b) => b.modifiedMs - a.modifiedMs);
  const titles: string[] = [];
  const samples: Array<{ title: string; text: string }> = [];
  for (const e of sorted) {
    const { data, body } = parseFrontMatter(e.text);
    const title = typeof data.title === "string" && data.title.trim() ? data.title.trim() : e.name;
    titles.push(title);
    if (samples.length >= WS_GATHERED || isSecretFrontMatter(data) || hasSecretEnvelope(body) || !body.trim()) continue;
    const folder = e.relPath.includes("/") ? e.relPath.slice(0, e.relPath.lastIndexOf("/")) : "";
    samples.push({ title: folder ? `[${folder}] ${title}` : title, text: body.replace(/\s+/g, " ").trim().slice(0, WS_SAMPLE_CHARS) });
  }
  return { titles, count: scan.length, samples };
}

export interface AnalyzeOptions {
  settings?: ModelCallSettings | null;
  model?: HubModel;
  now?: number;
  /** Writes the blank fields (the information panel's hook); by default into the stored record. */
  writeInfo?: (patch: WorkspaceInfoPatch) => void;
}

export interface AnalyzeResult {
  surfaced: number;
  applied: number;
  /** Why nothing ran: no profile, or a CLI profile off the desktop. */
  refused?: "no-profile" | "cli-desktop-only";
}

function writeStored(root: string, patch: WorkspaceInfoPatch): void {
  writeWorkspaceInfo(root, coerceWorkspaceInfo({ ...readWorkspaceInfo(root), ...patch }));
  dispatchStoreChange(WORKSPACE_INFO_CHANGED, root);
}

/**
 * The workspace analysis of `root` (one at a time with the inbox analysis): fills blank fields,
 * merges its cards, logs the activity and the "workspace-analyze" AI run. Answers `{surfaced,
 * applied}` (0 and 0 at once while another analysis runs); a failed model call counts as nothing found.
 */
export async function analyzeWorkspace(root: string, options: AnalyzeOptions = {}): Promise<AnalyzeResult> {
  if (!root || !claimRun(root)) return { surfaced: 0, applied: 0 };
  const now = options.now ?? Date.now();
  const model = options.model ?? currentModel();
  try {
    const settings =
      options.settings !== undefined
        ? options.settings
        : ((await inboxHost()
            ?.callSettings(root)
            .catch(() => null)) ?? null);
    if (!settings?.provider) return { surfaced: 0, applied: 0, refused: "no-profile" };
    const cli = isCliProvider(settings.provider);
    if (cli && !model.isDesktop()) return { surfaced: 0, applied: 0, refused: "cli-desktop-only" };
    const runId = startRun(
      root,
      { kind: "workspace-analyze", trigger: "user", engine: cli ? "cli" : "llm", agentId: "master", agentName: "마스터", title: "워크스페이스 분석" },
      new Date(now),
    );
    try {
      const info = readWorkspaceInfo(root);
      const gathered = await gatherSamples(root);
      const user = workspaceAnalysisPrompt({
        workspaceName: info.displayName?.trim() || displayName(root),
        noteCount: gathered.count,
        noteTitles: gathered.titles,
        overview: info.overview ?? "",
        prd: info.prd ?? "",
        samples: gathered.samples,
      });
      let draft: WorkspaceDraft | null = null;
      try {
        draft = readWorkspaceDraft(
          await askHub(settings, { system: WS_ANALYZE_SYSTEM, user, maxTokens: WS_ANALYZE_TOKENS, root, allowCli: true }, model),
        );
      } catch {
        draft = null;
      }
      const members = readTeam(root)
        .filter((m) => !isMaster(m))
        .map((m) => m.name);
      const { patch, cards } = draft ? draftOutcome(draft, readWorkspaceInfo(root), members, now) : { patch: {}, cards: [] };
      const applied = Object.keys(patch).length;
      if (applied) (options.writeInfo ?? ((p) => writeStored(root, p)))(patch);
      let surfaced = 0;
      if (cards.length) {
        const state = readInbox(root);
        const merged = mergeWorkspaceAnalysis(state.suggestions, cards);
        writeInbox(root, { ...state, suggestions: merged });
        const ids = new Set(cards.map((c) => c.id));
        surfaced = merged.filter((s) => ids.has(s.id) && (s.status === "new" || s.status === "seen")).length;
      }
      logActivity(
        root,
        { agentId: "master", agentName: "마스터", kind: "master-run", title: "워크스페이스 분석", detail: `문서 ${applied} · 제안 ${surfaced}` },
        new Date(now),
      );
      if (runId)
        finishRun(root, runId, {
          status: applied + surfaced > 0 ? "ok" : "skip",
          counts: { applied, surfaced },
          ...(surfaced ? { resultSurface: "inbox" as const } : {}),
        });
      return { surfaced, applied };
    } catch (error) {
      if (runId) finishRun(root, runId, { status: "error", error: error instanceof Error ? error.message : String(error) });
      throw error;
    }
  } finally {
    releaseRun(root);
  }
}
