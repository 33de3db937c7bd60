// The result of accepting a card, kept by the suggestions tab (an accepted card leaves the list).
import type { AcceptResult, InboxActionType } from "@/lib/agents";

export interface CardOutcome {
  id: string;
  title: string;
  actionType: InboxActionType;
  result: AcceptResult;
}

/** Actions whose work goes on as agent tasks: their result links to the tasks. */
export const TASK_ACTIONS: ReadonlySet<InboxActionType> = new Set(["run-task", "create-workflow"]);
