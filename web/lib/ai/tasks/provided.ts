// The AI tasks features ask for (the git views' drafts, the mind map's aids, ...): a feature
// declares a task with the shape it needs (`defineAiTask`), the AI services provide it, and
// while none is provided the feature offers no AI action for it.
import { useSyncExternalStore } from "react";

import { entries } from "../registry";

export interface AiTask<T> {
  readonly name: string;
  /** Only carries the type. */
  readonly __shape?: T;
}

interface Provided {
  name: string;
  impl: unknown;
}

const provided = entries<Provided>();

export function defineAiTask<T>(name: string): AiTask<T> {
  return { name };
}

/** Provides a task (the latest provided is used); answers the function that takes it back. */
export function provideAiTask<T>(task: AiTask<T>, impl: T): () => void {
  return provided.add({ name: task.name, impl });
}

/** The task's provided implementation, or null. */
export function aiTaskOf<T>(task: AiTask<T>): T | null {
  const list = provided.list();
  for (let i = list.length - 1; i >= 0; i--) if (list[i].name === task.name) return list[i].impl as T;
  return null;
}

/** The task's implementation, re-rendering the caller when it comes or goes. */
export function useAiTask<T>(task: AiTask<T>): T | null {
  const get = () => aiTaskOf(task);
  return useSyncExternalStore(provided.subscribe, get, get);
}
