// Agent sessions launched into a terminal (memory only): what the pane needs to start them the
// first time (provider, folder, label, initial arguments) and whether each still runs. The status
// bar counts the running ones per provider.
import type { AgentProvider } from "./paths";

export interface AgentTerminalRecord {
  id: string;
  provider: AgentProvider;
  cwd: string;
  workspaceRoot: string;
  label: string;
  initialArgs?: string[];
  status: "running" | "exited";
  exitCode: number | null;
  createdAt: number;
}

type NewAgent = Omit<AgentTerminalRecord, "status" | "exitCode" | "createdAt">;

const records = new Map<string, AgentTerminalRecord>();
const listeners = new Set<() => void>();
let snapshot: readonly AgentTerminalRecord[] = [];

function changed() {
  snapshot = [...records.values()].sort((a, b) => b.createdAt - a.createdAt);
  listeners.forEach((l) => l());
}

export const agentTerminals = {
  /** Registers a new agent session; the caller marks its id live in the session registry. */
  register(agent: NewAgent, now = Date.now()): AgentTerminalRecord {
    const record: AgentTerminalRecord = { ...agent, status: "running", exitCode: null, createdAt: now };
    records.set(agent.id, record);
    changed();
    return record;
  },
  get: (id: string) => records.get(id),
  list: () => snapshot,
  subscribe(listener: () => void): () => void {
    listeners.add(listener);
    return () => listeners.delete(listener);
  },
  markExited(id: string, code: number | null): void {
    const r = records.get(id);
    if (!r) return;
    records.set(id, { ...r, status: "exited", exitCode: code });
    changed();
  },
  /** Running records per provider. */
  runningCounts(): Record<AgentProvider, number> {
    const counts = { claude: 0, codex: 0 };
    for (const r of records.values()) if (r.status === "running") counts[r.provider] += 1;
    return counts;
  },
  resetForTest(): void {
    records.clear();
    changed();
  },
};
