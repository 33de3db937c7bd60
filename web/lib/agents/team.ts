// The agent team of a workspace: the payload of `.orvane/team.json` and of the local store
// "orvane:workspace-team:" + root. The master agent is always shown first, but stored only once
// the user has edited it.
import { jsonStorage, writeTolerant, dispatchStoreChange } from "@/lib/client";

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
  if (team.length === 0 || !writeTolerant(teamKey(root), JSON.stringify(team))) return false;
  dispatchStoreChange(TEAM_CHANGED, root);
  return true;
}
