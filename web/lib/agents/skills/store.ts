// The skills of a workspace: `.orvane/skills.json` and its local copy "orvane:workspace-skills:" +
// root, newest first. After each write (without waiting): the readable exports in the main
// folder, and the SKILL.md of every enabled skill in the CLI agents' skill folders of each folder
// of the workspace that no other workspace uses. A folder another workspace also uses is cleaned
// of this workspace's skills once per change of the skill set. File failures are ignored.
import { BROWSER_ROOT, invoke, isBuilt, jsonStorage, rootFeatureAvailable, writeTolerant } from "@/lib/client";
import { normalizeRoot } from "@/lib/paths";
import { getWorkspaceApi, newId, workspaceFolders, type WorkspaceApi } from "@/lib/workspace";

import { defined } from "../codec";
import { listStore } from "../store";
import { readWorkflows } from "../workflows/store";
import { CLI_SKILL_DIRS, type Skill, coerceSkills, skillExportPath, skillExportText, skillFolderName, skillMdText, sortSkills } from "./model";

export const SKILLS_CHANGED = "orvane:skills-changed";
export const SKILLS_APPLIED = "orvane:skills-applied";

export const skillStore = listStore("orvane:workspace-skills:", coerceSkills, SKILLS_CHANGED);
export const skillsKey = skillStore.key;
export const readSkills = skillStore.read;

export type SkillFiles = Pick<WorkspaceApi, "writeTextFile" | "deleteFile" | "deleteFolder">;

export interface SkillFolder {
  root: string;
  shared: boolean;
}

/** What the syncs work with: a folder's file client, the workspace's folders, the git exclusion. */
export interface SkillSyncHost {
  files: (folderRoot: string) => SkillFiles | null;
  folders: (mainRoot: string) => SkillFolder[];
  /** Lists a folder's skill folders as ignored in its repository (only where it is in a git work tree). */
  excludeFromGit?: (folderRoot: string, relPaths: string[]) => Promise<void>;
}

const desktopHost: SkillSyncHost = {
  files: (root) => (root && root !== BROWSER_ROOT && rootFeatureAvailable(root) ? getWorkspaceApi(root) : null),
  folders: (mainRoot) => workspaceFolders(localStorage, mainRoot).map((f) => ({ root: f.root, shared: f.shared })),
  excludeFromGit: async (root, paths) => {
    if (!isBuilt("git_exclude_set")) return;
    await invoke("git_exclude_set", { root, owner: "skills", paths });
  },
};

let host: SkillSyncHost = desktopHost;

/** Replaces what the syncs work with (tests). */
export function setSkillSyncHost(next: SkillSyncHost): () => void {
  const before = host;
  host = next;
  return () => void (host = before);
}

const ignore = () => undefined;

export async function syncSkillExports(files: SkillFiles, previous: readonly Skill[], current: readonly Skill[]): Promise<void> {
  const now = new Set(current.map(skillExportPath));
  for (const s of previous) if (!now.has(skillExportPath(s))) await files.deleteFile(skillExportPath(s)).catch(ignore);
  for (const s of current) await files.writeTextFile(skillExportPath(s), skillExportText(s)).catch(ignore);
}

/** The workspace's folders that receive skill folders: each once, none shared with another workspace. */
function targetFolders(mainRoot: string): string[] {
  const seen = new Set<string>();
  const out: string[] = [];
  for (const f of host.folders(mainRoot)) {
    const key = normalizeRoot(f.root);
    if (!f.root || f.root === BROWSER_ROOT || f.shared || seen.has(key)) continue;
    seen.add(key);
    out.push(f.root);
  }
  return out;
}

/** Brings one folder's CLI skill folders in line with the enabled skills. */
export async function syncSkillFolder(mainRoot: string, folderRoot: string, previous: readonly Skill[], current: readonly Skill[]): Promise<void> {
  const files = host.files(folderRoot);
  if (!files) return;
  const enabled = current.filter((s) => s.enabled);
  const wanted = new Set(enabled.map(skillFolderName));
  const workflows = readWorkflows(mainRoot);
  const skillName = (id: string) => current.find((s) => s.id === id && s.enabled)?.name;
  for (const dir of CLI_SKILL_DIRS) {
    for (const s of previous) {
      if (s.enabled && !wanted.has(skillFolderName(s))) await files.deleteFolder(`${dir}/${skillFolderName(s)}`).catch(ignore);
    }
    for (const s of enabled) {
      const workflow = s.workflowId ? workflows.find((w) => w.id === s.workflowId) : undefined;
      await files.writeTextFile(`${dir}/${skillFolderName(s)}/SKILL.md`, skillMdText(s, workflow, skillName)).catch(ignore);
    }
  }
  if (host.excludeFromGit) {
    const paths = CLI_SKILL_DIRS.flatMap((dir) => enabled.map((s) => `${dir}/${skillFolderName(s)}/`));
    await host.excludeFromGit(folderRoot, paths).catch(ignore);
  }
}

/** Rewrites the CLI skill folders of every target folder from the current list. */
export async function syncCliSkills(mainRoot: string, previous: readonly Skill[] = [], current: readonly Skill[] = readSkills(mainRoot)): Promise<void> {
  for (const folder of targetFolders(mainRoot)) await syncSkillFolder(mainRoot, folder, previous, current);
}

export function sharedCleanupKey(root: string): string {
  return `orvane:shared-skill-cleanup:v1:${root}`;
}

/**
 * For each folder this workspace shares with another: when the skill set differs from the one
 * last cleaned there, deletes the skill folders of every current skill in it for both agents.
 */
export async function cleanSharedSkillFolders(mainRoot: string, current: readonly Skill[] = readSkills(mainRoot)): Promise<void> {
  const signature = current
    .map((s) => s.id)
    .sort()
    .join("|");
  const stored = jsonStorage.get(sharedCleanupKey(mainRoot));
  const done: Record<string, string> = stored && typeof stored === "object" && !Array.isArray(stored) ? { ...(stored as Record<string, string>) } : {};
  let changed = false;
  for (const f of host.folders(mainRoot)) {
    if (!f.shared || !f.root || f.root === BROWSER_ROOT) continue;
    const key = normalizeRoot(f.root);
    if (done[key] === signature) continue;
    const files = host.files(f.root);
    if (!files) continue;
    for (const dir of CLI_SKILL_DIRS) for (const s of current) await files.deleteFolder(`${dir}/${skillFolderName(s)}`).catch(ignore);
    done[key] = signature;
    changed = true;
  }
  if (changed) writeTolerant(sharedCleanupKey(mainRoot), JSON.stringify(done));
}

let lastSync: Promise<void> = Promise.resolve();

/** Resolves once the file syncs started so far are done. */
export function skillSyncsSettled(): Promise<void> {
  return lastSync;
}

/** Starts the exports' and the folders' syncs after a change of the list from `previous`. */
export function startSkillSyncs(mainRoot: string, previous: readonly Skill[], current: readonly Skill[]): void {
  lastSync = lastSync
    .then(async () => {
      const files = host.files(mainRoot);
      if (files) await syncSkillExports(files, previous, current);
      await syncCliSkills(mainRoot, previous, current);
      await cleanSharedSkillFolders(mainRoot, current);
    })
    .catch(ignore);
}

function writeList(root: string, list: readonly Skill[]): boolean {
  const previous = skillStore.read(root);
  const sorted = sortSkills(list);
  if (!skillStore.write(root, sorted)) return false;
  startSkillSyncs(root, previous, sorted);
  return true;
}

export interface SkillInput {
  name: string;
  description?: string;
  body?: string;
  enabled?: boolean;
  workflowId?: string;
}

export function addSkill(root: string, input: SkillInput, now: Date = new Date()): Skill | null {
  const name = input.name?.trim() ?? "";
  if (!root || !name) return null;
  const skill = defined<Skill>({
    id: newId("skill-"),
    name,
    description: input.description?.trim() ?? "",
    body: input.body ?? "",
    enabled: input.enabled !== false,
    workflowId: input.workflowId?.trim() || undefined,
    createdAt: now.toISOString(),
    updatedAt: now.getTime(),
  });
  return writeList(root, [skill, ...skillStore.read(root)]) ? skill : null;
}

export function updateSkill(root: string, id: string, changes: Partial<SkillInput>, now: number = Date.now()): boolean {
  const list = skillStore.read(root);
  const i = list.findIndex((s) => s.id === id);
  if (i < 0) return false;
  const name = changes.name !== undefined ? changes.name.trim() : list[i].name;
  if (!name) return false;
  const next: Skill = { ...list[i], name, updatedAt: now };
  if (changes.description !== undefined) next.description = changes.description.trim();
  if (changes.body !== undefined) next.body = changes.body;
  if (changes.enabled !== undefined) next.enabled = changes.enabled;
  if (changes.workflowId !== undefined) next.workflowId = changes.workflowId.trim() || undefined;
  list[i] = defined(next);
  return writeList(root, list);
}

export function toggleSkill(root: string, id: string, now: number = Date.now()): boolean {
  const s = skillStore.read(root).find((x) => x.id === id);
  return !!s && updateSkill(root, id, { enabled: !s.enabled }, now);
}

export function removeSkill(root: string, id: string): boolean {
  const list = skillStore.read(root);
  const kept = list.filter((s) => s.id !== id);
  return kept.length !== list.length && writeList(root, kept);
}
