// The invoke-action mutation: runs one action of a type with the form's arguments; every graph
// query is stale afterwards, whatever the outcome.
import { useMutation, useQueryClient } from "@tanstack/react-query";

import type { ActionCounts } from "./actionForm";
import { graphKeys } from "./keys";

export interface ActionRunResult extends ActionCounts {
  ok: boolean;
  error?: string;
  effects: string[];
}

export interface InvokeActionInput {
  root: string;
  objectType: string;
  action: string;
  args: Record<string, unknown>;
}

type Execute = (root: string, objectType: string, action: string, args: Record<string, unknown>) => Promise<ActionRunResult>;

let execute: Execute = async () => {
  throw new Error("object actions are not available");
};

/** Sets the function that runs an action (the object actions' `executeObjectAction`). */
export function setObjectActionRunner(fn: Execute): void {
  execute = fn;
}

export function useInvokeObjectAction() {
  const client = useQueryClient();
  return useMutation({
    mutationFn: ({ root, objectType, action, args }: InvokeActionInput) => execute(root, objectType, action, args),
    onSettled: () => client.invalidateQueries({ queryKey: graphKeys.all }),
  });
}
