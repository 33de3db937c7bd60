// The hub's background task runs in the desktop's web view: the pipeline as the AI services provide
// it, over the real back end (git, the agent runner, the pull-request tool), with the records and
// settings it reads, for page scripts to set up and run a task.
import { runCliAgent } from "@/lib/ai";
import { addGoal, addSkill, addTask, pendingPermissions, skillSyncsSettled, readOrchestrationRuns, readTasks, taskRunner } from "@/lib/agents";
import { contributeAi, taskPipeline } from "@/lib/aiservices";
import { taskRunLogHolder } from "@/lib/git";
import { defaultAiSettings, writeAiSettings } from "@/lib/settings";
import { addFolder, workspaceSnapshot } from "@/lib/workspace";

// the AI services as the window has them: the HTTP provider and the task runner
contributeAi();

export {
  addFolder,
  addGoal,
  addSkill,
  addTask,
  defaultAiSettings,
  pendingPermissions,
  skillSyncsSettled,
  readOrchestrationRuns,
  readTasks,
  runCliAgent,
  taskPipeline,
  taskRunLogHolder,
  taskRunner,
  workspaceSnapshot,
  writeAiSettings,
};
