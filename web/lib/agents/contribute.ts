// What the hub's records register: their reference sources, their synchronised files with their
// codecs, the activity log's own synchronisation, the followers of renames and moves, and the AI
// face's one run log.
import { registerRunLog, type RunLog } from "@/lib/ai";
import { subscribeStoreChange } from "@/lib/client";
import { registerReferenceSource, registerReferenceStore, registerSyncCoercion, registerSyncedFile, registerWorkspaceSync } from "@/lib/workspace";

import { followActivityDocs, startActivitySync } from "./activity";
import { contributeInbox } from "./inbox/contribute";
import { contributeMaster } from "./master/contribute";
import { agentReferenceSources } from "./references";
import { RUN_KIND_IDS, finishRun, followRunDocs, startRun, type RunKind } from "./runLog";
import { AGENT_SYNCED_FILES } from "./syncedFiles";
import { followTaskDocs } from "./tasks";
import { coerceSchedules, followScheduleDocs } from "./schedules";
import { SKILLS_APPLIED, cleanSharedSkillFolders, coerceSkills, readSkills, startSkillSyncs } from "./skills";
import { coerceOrchestrationRuns } from "./tasks/orchestration";
import { coerceWorkflows } from "./workflows";
import { coerceLinkDigest } from "./digest/model";
import { contributeTrend } from "./trend/run";
import { runChangeAdvisor } from "./advisor/run";
import { provideAdvisorRun } from "./advisor/service";

/** The AI face's run log over this log: a run is started as "running" and finished once. */
export const hubRunLog: RunLog = (root, start) => {
  const kind: RunKind = RUN_KIND_IDS.find((k) => k === start.kind) ?? "other";
  const id = startRun(root, { kind, trigger: start.trigger, engine: start.engine, title: start.title, detail: start.detail || undefined });
  let done = false;
  return (finish) => {
    if (done || !id) return;
    done = true;
    finishRun(root, id, {
      status: finish.status,
      ...(finish.detail ? { detail: finish.detail } : {}),
      ...(finish.counts ? { counts: finish.counts } : {}),
      ...(finish.error ? { error: finish.error } : {}),
      ...(finish.resultSurface ? { resultSurface: finish.resultSurface as never } : {}),
    });
  };
};

/**
 * While a workspace is open: its shared folders are cleaned of its skills once loaded, and a
 * skill list applied from the workspace's file (another window or device) reaches the files.
 */
function followAppliedSkills(root: string): () => void {
  let known = readSkills(root);
  void cleanSharedSkillFolders(root, known).catch(() => undefined);
  return subscribeStoreChange(SKILLS_APPLIED, root, () => {
    const current = readSkills(root);
    startSkillSyncs(root, known, current);
    known = current;
  });
}

/** Registers everything the hub's records contribute; answers the function that takes it back. */
export function contributeAgents(): () => void {
  const undo = [
    ...agentReferenceSources.map((s) => registerReferenceSource(s)),
    ...AGENT_SYNCED_FILES.map((f) => registerSyncedFile(f)),
    registerSyncCoercion(".orvane/schedules.json", coerceSchedules),
    registerSyncCoercion(".orvane/workflows.json", coerceWorkflows),
    registerSyncCoercion(".orvane/skills.json", coerceSkills),
    registerSyncCoercion(".orvane/orchestration-runs.json", coerceOrchestrationRuns),
    registerSyncCoercion(".orvane/link-digest.json", coerceLinkDigest),
    registerWorkspaceSync(followAppliedSkills),
    registerWorkspaceSync((root) => {
      const sync = startActivitySync(root);
      return () => sync.stop();
    }),
    registerReferenceStore("agents.records", (change, { mainRoot }) => {
      if (!mainRoot || change.root !== mainRoot) return;
      followTaskDocs(mainRoot, change);
      followActivityDocs(mainRoot, change);
      followRunDocs(mainRoot, change);
      followScheduleDocs(mainRoot, change);
    }),
    registerRunLog(hubRunLog),
    contributeMaster(),
    contributeInbox(),
    contributeTrend(),
    provideAdvisorRun(runChangeAdvisor),
  ];
  return () => undo.forEach((u) => u());
}
