// Mounts one terminal pane with the real xterm in a page over a recording desktop shell: every
// `terminal_write` is kept in order, `terminal_create` answers a fresh session, and the test can
// emit the session's output.
import { openPane, type PaneController } from "@/lib/terminal";

export interface TerminalLog {
  writes: string[];
  calls: string[];
  emit(event: string, payload: unknown): void;
  pane: PaneController;
}

export function mount(sessionPath = "terminal://local/ime"): TerminalLog {
  const writes: string[] = [];
  const calls: string[] = [];
  const listeners = new Map<string, Set<(p: unknown) => unknown>>();
  (window as unknown as { __ORVANE__: unknown }).__ORVANE__ = {
    label: "main",
    invoke: async (cmd: string, args: { data?: string; id?: string }) => {
      calls.push(cmd);
      if (cmd === "terminal_write") writes.push(args.data ?? "");
      if (cmd === "terminal_create") return { id: args.id, pid: 1, replay: null };
      return null;
    },
    listen: async (event: string, handler: (p: unknown) => unknown) => {
      let set = listeners.get(event);
      if (!set) listeners.set(event, (set = new Set()));
      set.add(handler);
      return async () => void set.delete(handler);
    },
    ready: () => {},
  };
  const host = document.createElement("div");
  host.style.cssText = "position:fixed;inset:0;width:800px;height:400px";
  document.body.appendChild(host);
  const pane = openPane({ host, sessionPath, theme: "dark", autoFocus: true, onUnsupported: () => calls.push("unsupported") });
  return {
    writes,
    calls,
    pane,
    emit: (event, payload) => listeners.get(event)?.forEach((h) => h(payload)),
  };
}
