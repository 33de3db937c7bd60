// The records a goal-run case sets up in the desktop's web view (the application's own goal loop
// and task runner carry the goal out): the team, the goals, the AI settings, and readers.
import { addGoal, addMember, readGoals, readOrchestrationRuns, readTasks } from "@/lib/agents";
import { defaultAiSettings, writeAiSettings } from "@/lib/settings";

export { addGoal, addMember, defaultAiSettings, readGoals, readOrchestrationRuns, readTasks, writeAiSettings };
