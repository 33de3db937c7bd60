import { COMMANDS } from "@/lib/commands.generated";

import type { ShellInterface } from "./shell";

/**
 * A fake desktop shell for tests: records calls and lets a test emit events. It has a handler
 * for every command of the table unless `commands` names the ones it has.
 */
export function installFakeShell(
  answer: (cmd: string, args?: object) => Promise<unknown> = async () => null,
  commands: readonly string[] = Object.keys(COMMANDS),
) {
  const calls: Array<{ cmd: string; args?: object }> = [];
  const handlers = new Map<string, Set<(p: unknown) => unknown>>();
  const unlistened: string[] = [];
  const shell: ShellInterface = {
    label: "main",
    invoke: (cmd, args) => {
      calls.push({ cmd, args });
      return answer(cmd, args);
    },
    listen: async (event, handler) => {
      let set = handlers.get(event);
      if (!set) handlers.set(event, (set = new Set()));
      set.add(handler);
      return async () => {
        unlistened.push(event);
        set.delete(handler);
      };
    },
    ready: () => {},
    commands,
  };
  window.__ORVANE__ = shell;
  return {
    shell,
    calls,
    unlistened,
    /** Delivers to every listener; answers what the listeners returned (their promises). */
    emit(event: string, payload: unknown): unknown[] {
      return [...(handlers.get(event) ?? [])].map((h) => h(payload));
    },
    uninstall() {
      delete window.__ORVANE__;
    },
  };
}
