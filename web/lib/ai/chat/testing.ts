// For tests and benchmarks: a session of a host filled with display messages, as a long
// conversation leaves it, without running the model.
import { openScoped } from "./controller";
import { patchSession } from "./store";
import type { ChatScope, DisplayMessage } from "./types";

/** A new or the existing session of `key` with `scope`, its messages replaced by `messages`; answers its id. */
export function seedChatSession(key: string, scope: ChatScope, messages: readonly DisplayMessage[]): string {
  const id = openScoped(key, scope);
  patchSession(id, { messages: [...messages] });
  return id;
}
