// The workflows of a workspace: `.orvane/workflows.json` and its local copy
// "orvane:workspace-workflows:" + root, newest first; after each write the readable exports in
// `.orvane/workflows/` are brought in line (their failures ignored: the list is the record).
import { jsonStorage, rootFeatureAvailable } from "@/lib/client";
import { getWorkspaceApi, newId, type WorkspaceApi } from "@/lib/workspace";

import { defined } from "../codec";
import { coerceSkills } from "../skills/model";
import { listStore } from "../store";
import { DEFAULT_DIAGRAM, type Workflow, coerceWorkflows, sortWorkflows, workflowExportPath, workflowExportText, workflowMaps } from "./model";

export const WORKFLOWS_CHANGED = "orvane:workflows-changed";
export const WORKFLOWS_APPLIED = "orvane:workflows-applied";

export const workflowStore = listStore("orvane:workspace-workflows:", coerceWorkflows, WORKFLOWS_CHANGED);
export const workflowsKey = workflowStore.key;
export const readWorkflows = workflowStore.read;

type ExportFiles = Pick<WorkspaceApi, "writeTextFile" | "deleteFile">;

/** Deletes the exports of removed or renamed workflows and rewrites every current one. */
export async function syncWorkflowExports(
  files: ExportFiles,
  previous: readonly Workflow[],
  current: readonly Workflow[],
  skillName?: (id: string) => string | undefined,
): Promise<void> {
  const now = new Set(current.map(workflowExportPath));
  for (const w of previous) {
    const path = workflowExportPath(w);
    if (!now.has(path)) await files.deleteFile(path).catch(() => undefined);
  }
  for (const w of current) await files.writeTextFile(workflowExportPath(w), workflowExportText(w, skillName)).catch(() => undefined);
}

/** The exports' file client: the desktop's or the bridge's, none for the browser's storage. */
let exportFiles: (root: string) => ExportFiles | null = (root) => (rootFeatureAvailable(root) ? getWorkspaceApi(root) : null);

/** Replaces the exports' file client (tests). */
export function setWorkflowExportFiles(files: (root: string) => ExportFiles | null): () => void {
  const before = exportFiles;
  exportFiles = files;
  return () => void (exportFiles = before);
}

let lastExport: Promise<void> = Promise.resolve();

/** Resolves once the exports started so far are written (tests, and a caller that reads them). */
export function workflowExportsSettled(): Promise<void> {
  return lastExport;
}

function writeList(root: string, list: readonly Workflow[]): boolean {
  const previous = workflowStore.read(root);
  const sorted = sortWorkflows(list);
  if (!workflowStore.write(root, sorted)) return false;
  const files = exportFiles(root);
  if (!files) return true;
  const skills = coerceSkills(jsonStorage.get(`orvane:workspace-skills:${root}`));
  const skillName = (id: string) => skills.find((s) => s.id === id)?.name;
  lastExport = lastExport.then(() => syncWorkflowExports(files, previous, sorted, skillName)).catch(() => undefined);
  return true;
}

export interface WorkflowInput {
  name: string;
  description?: string;
  diagram?: string;
  layout?: unknown;
  content?: unknown;
  skills?: unknown;
  executors?: unknown;
}

/** Adds a workflow (the default diagram when none is given); null for a blank name or a refused write. */
export function addWorkflow(root: string, input: WorkflowInput, now: Date = new Date()): Workflow | null {
  const name = input.name?.trim() ?? "";
  if (!root || !name) return null;
  const w = defined<Workflow>({
    id: newId("workflow-"),
    name,
    description: input.description?.trim() ?? "",
    diagram: input.diagram ?? DEFAULT_DIAGRAM,
    layout: workflowMaps.layout(input.layout),
    content: workflowMaps.content(input.content),
    skills: workflowMaps.skills(input.skills),
    executors: workflowMaps.executors(input.executors),
    createdAt: now.toISOString(),
    updatedAt: now.getTime(),
  });
  return writeList(root, [w, ...workflowStore.read(root)]) ? w : null;
}

/** Changes a workflow's fields (a blank name is refused); bumps `updatedAt`. */
export function updateWorkflow(root: string, id: string, changes: Partial<WorkflowInput>, now: number = Date.now()): boolean {
  const list = workflowStore.read(root);
  const i = list.findIndex((w) => w.id === id);
  if (i < 0) return false;
  const name = changes.name !== undefined ? changes.name.trim() : list[i].name;
  if (!name) return false;
  const next: Workflow = { ...list[i], name, updatedAt: now };
  if (changes.description !== undefined) next.description = changes.description.trim();
  if (changes.diagram !== undefined) next.diagram = changes.diagram;
  for (const key of ["layout", "content", "skills", "executors"] as const) {
    if (changes[key] !== undefined) (next as unknown as Record<string, unknown>)[key] = workflowMaps[key](changes[key]);
  }
  list[i] = defined(next);
  return writeList(root, list);
}

export function removeWorkflow(root: string, id: string): boolean {
  const list = workflowStore.read(root);
  const kept = list.filter((w) => w.id !== id);
  return kept.length !== list.length && writeList(root, kept);
}

export function findWorkflow(root: string, id: string): Workflow | undefined {
  return workflowStore.read(root).find((w) => w.id === id);
}
