// The agent team of a workspace: the payload of `.orvane/team.json` and of the local store
// "orvane:workspace-team:" + root. The master agent is always shown first, but stored only once
// the user has edited it.
import { jsonStorage, writeTolerant, dispatchStoreChange } from "@/lib/client";
import { newId } from "@/lib/workspace";

import { logActivity } from "./activity";
import { type Fields, defined, isObject, readList, text } from "./codec";

export const AVATAR_COLORS = ["blue", "purple", "teal", "green", "yellow", "orange", "red", "pink"] as const;
export type AvatarColor = (typeof AVATAR_COLORS)[number];

export interface MemberAvatar {
  emoji?: string;
  color?: AvatarColor;
}

export interface TeamMember {
  id: string;
  name: string;
  title?: string;
  role: string;
  persona?: string;
  aiProfileId?: string;
  avatar?: MemberAvatar;
  kind?: "master" | "member";
  proposedByAgent?: true;
}

export const MASTER_ID = "master";

export const MASTER_MEMBER: TeamMember = {
  id: MASTER_ID,
  name: "마스터",
  title: "대표",
  role: "워크스페이스 전체를 관장하는 기본 에이전트",
  kind: "master",
};

const systemAgents = new Map<string, string>([[MASTER_ID, MASTER_MEMBER.name]]);

/**
 * Names an agent of the system's own services (the master, the advisor, the scheduled runs, …):
 * not a member of the team, but the author of activity and AI run entries, so that what those
 * entries point at is known to exist. Answers the entry's agent fields.
 */
export function systemAgent<I extends string, N extends string>(agentId: I, agentName: N): { readonly agentId: I; readonly agentName: N } {
  systemAgents.set(agentId, agentName);
  return { agentId, agentName };
}

/** The system's own agents named so far, by id. */
export const systemAgentList = (): Array<{ id: string; name: string }> => [...systemAgents].map(([id, name]) => ({ id, name }));

export const TEAM_CHANGED = "orvane:team-changed";
export const TEAM_APPLIED = "orvane:team-applied";

export function teamKey(root: string): string {
  return `orvane:workspace-team:${root}`;
}

const EMOJI_CODE_POINTS = 8;

function readAvatar(v: unknown): MemberAvatar | undefined {
  if (!isObject(v)) return undefined;
  const emoji = typeof v.emoji === "string" ? Array.from(v.emoji.trim()).slice(0, EMOJI_CODE_POINTS).join("") : "";
  const color = AVATAR_COLORS.find((c) => c === v.color);
  if (!emoji && !color) return undefined;
  return defined({ emoji: emoji || undefined, color });
}

function readMember(v: Fields): TeamMember | null {
  const id = text(v.id);
  const name = text(v.name);
  if (!id || !name) return null;
  return defined<TeamMember>({
    id,
    name,
    title: text(v.title),
    role: typeof v.role === "string" ? v.role : "",
    persona: text(v.persona),
    aiProfileId: text(v.aiProfileId),
    avatar: readAvatar(v.avatar),
    kind: v.kind === "master" || v.kind === "member" ? v.kind : undefined,
    proposedByAgent: v.proposedByAgent === true ? true : undefined,
  });
}

/** Reads any value as a team: invalid entries and later repeats of an id are dropped. */
export function coerceTeam(value: unknown): TeamMember[] {
  return readList(value, readMember);
}

export function isMaster(member: Pick<TeamMember, "id" | "kind">): boolean {
  return member.kind === "master" || member.id === MASTER_ID;
}

/** The team as shown: the stored members, the master first when none of them is the master. */
export function displayTeam(team: readonly TeamMember[]): TeamMember[] {
  return team.some(isMaster) ? [...team] : [MASTER_MEMBER, ...team];
}

/** Whether the team can run a goal: some member is neither the master nor still proposed. */
export function teamReady(team: readonly TeamMember[]): boolean {
  return team.some((m) => !isMaster(m) && !m.proposedByAgent);
}

/** The stored team of a root (empty for no root or an unreadable copy). */
export function readTeam(root: string): TeamMember[] {
  if (!root) return [];
  return coerceTeam(jsonStorage.get(teamKey(root)));
}

/**
 * On first use of a root with no stored team, takes the team kept in the workspace settings'
 * `agentTeam` field (an older home of the list) and, when it has members, stores it.
 */
export function adoptSettingsTeam(root: string): boolean {
  if (!root) return false;
  try {
    if (localStorage.getItem(teamKey(root)) != null) return false;
  } catch {
    return false;
  }
  const settings = jsonStorage.get(`orvane:workspace-settings:${root}`);
  const team = coerceTeam(isObject(settings) ? settings.agentTeam : undefined);
  return team.length > 0 && writeTeam(root, team);
}

/** Titles offered for members and given to the team-recommendation prompt. */
export const MEMBER_TITLES = [
  "CTO",
  "CMO",
  "CFO",
  "CPO",
  "도메인 전문가(OO 전문가)",
  "개발자",
  "기획자(PM)",
  "디자이너",
  "리서처",
  "마케터",
  "데이터 분석가",
  "QA 엔지니어",
] as const;

function writeTeam(root: string, team: readonly TeamMember[]): boolean {
  if (!root || !writeTolerant(teamKey(root), JSON.stringify(team))) return false;
  dispatchStoreChange(TEAM_CHANGED, root);
  return true;
}

const trimmed = (v: unknown): string => (typeof v === "string" ? v.trim() : "");
const teamLog = (root: string, title: string, detail?: string) =>
  logActivity(root, { agentId: MASTER_ID, agentName: MASTER_MEMBER.name, kind: "team-change", title, ...(detail ? { detail } : {}) });

export interface MemberInput {
  name: string;
  title?: string;
  role?: string;
  persona?: string;
  aiProfileId?: string;
}

/** Adds a member at the end; answers it, or null for no root, a blank name or a refused write. */
export function addMember(root: string, name: string, role: string, title?: string, aiProfileId?: string, persona?: string): TeamMember | null {
  const n = trimmed(name);
  if (!root || !n) return null;
  const member = defined<TeamMember>({
    id: newId("member-"),
    name: n,
    role: trimmed(role),
    title: trimmed(title) || undefined,
    persona: trimmed(persona) || undefined,
    aiProfileId: trimmed(aiProfileId) || undefined,
  });
  if (!writeTeam(root, [...readTeam(root), member])) return null;
  teamLog(root, `에이전트 추가: ${n}`, member.role);
  return member;
}

export type MemberChanges = Partial<Pick<TeamMember, "name" | "title" | "role" | "persona" | "aiProfileId">> & {
  /** The avatar's emoji and colour; null goes back to the automatic one. */
  avatar?: MemberAvatar | null;
};

/**
 * Changes a member (never its id). The first edit of the master stores the default master in
 * front of the stored team and changes that.
 */
export function updateMember(root: string, id: string, changes: MemberChanges): TeamMember | null {
  if (!root) return null;
  let team = readTeam(root);
  if (id === MASTER_ID && !team.some((m) => m.id === MASTER_ID)) team = [{ ...MASTER_MEMBER }, ...team];
  const i = team.findIndex((m) => m.id === id);
  if (i < 0) return null;
  const next: Record<string, unknown> = { ...team[i] };
  const name = trimmed(changes.name);
  if (name) next.name = name;
  if (changes.role !== undefined) next.role = trimmed(changes.role);
  for (const key of ["title", "persona", "aiProfileId"] as const) {
    if (changes[key] === undefined) continue;
    const v = trimmed(changes[key]);
    if (v) next[key] = v;
    else delete next[key];
  }
  if (changes.avatar === null) delete next.avatar;
  else if (changes.avatar !== undefined) next.avatar = changes.avatar;
  const member = readMember(next);
  if (!member) return null;
  team[i] = member;
  if (!writeTeam(root, team)) return null;
  teamLog(root, `에이전트 수정: ${member.name}`);
  return member;
}

export function removeMember(root: string, id: string): boolean {
  const team = readTeam(root);
  const gone = team.find((m) => m.id === id);
  if (
    !gone ||
    !writeTeam(
      root,
      team.filter((m) => m.id !== id),
    )
  )
    return false;
  teamLog(root, `에이전트 삭제: ${gone.name}`);
  return true;
}

/** A name or title as the duplicate test compares it: lower case, punctuation runs as one blank, blanks collapsed. */
export function normalizeMemberText(s: string | undefined): string {
  return (s ?? "")
    .toLowerCase()
    .replace(/[()[\]{}<>·・.,/|~\-–—:;]+/g, " ")
    .replace(/\s+/g, " ")
    .trim();
}

function duplicates(a: MemberInput | TeamMember, b: MemberInput | TeamMember): boolean {
  const na = normalizeMemberText(a.name);
  if (na && na === normalizeMemberText(b.name)) return true;
  const ta = normalizeMemberText(a.title || a.role);
  return ta !== "" && ta === normalizeMemberText(b.title || b.role);
}

/** Adds the master's suggested members that duplicate no member and no earlier candidate; answers how many. */
export function addProposedMembers(root: string, candidates: readonly MemberInput[]): number {
  if (!root) return 0;
  const team = readTeam(root);
  const taken: Array<MemberInput | TeamMember> = displayTeam(team);
  const made: TeamMember[] = [];
  for (const c of candidates) {
    const name = trimmed(c?.name);
    if (!name) continue;
    const candidate: MemberInput = { name, title: trimmed(c.title), role: trimmed(c.role) };
    if (taken.some((m) => duplicates(candidate, m))) continue;
    taken.push(candidate);
    made.push(
      defined<TeamMember>({
        id: newId("member-"),
        name,
        role: candidate.role ?? "",
        title: candidate.title || undefined,
        persona: trimmed(c.persona) || undefined,
        aiProfileId: trimmed(c.aiProfileId) || undefined,
        kind: "member",
        proposedByAgent: true,
      }),
    );
  }
  if (made.length === 0 || !writeTeam(root, [...team, ...made])) return 0;
  logActivity(root, {
    agentId: MASTER_ID,
    agentName: MASTER_MEMBER.name,
    kind: "master-run",
    title: "에이전트 추천",
    detail: `새 에이전트 ${made.length} · 승인 대기`,
  });
  return made.length;
}

/** Accepts a suggested member (clears its flag). */
export function acceptMember(root: string, id: string): boolean {
  const team = readTeam(root);
  const i = team.findIndex((m) => m.id === id && m.proposedByAgent);
  if (i < 0) return false;
  const { proposedByAgent: _flag, ...rest } = team[i];
  team[i] = rest;
  if (!writeTeam(root, team)) return false;
  teamLog(root, `에이전트 추가: ${rest.name}`, rest.role || undefined);
  return true;
}
