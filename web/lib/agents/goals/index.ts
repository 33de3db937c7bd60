// Goals carried out by the master agent: the goal state and its graph, the prompts, the plan
// draft, the orchestrator and the window's provided instance.
export * from "./state";
export {
  cleanTitle,
  firstLineTitle,
  planText as goalPlanText,
  readPlan as readGoalPlan,
  readVerdict,
  summaryNotePath,
  PLAN_SYSTEM as GOAL_PLAN_SYSTEM,
  UNORDERED,
  type Plan,
  type PlanInput as GoalPlanInput,
  type PlannedTask,
  type PlannedQuestion,
  type Verdict,
} from "./prompts";
export * from "./draft";
export * from "./orchestrator";
export * from "./provided";
