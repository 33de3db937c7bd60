// The agent hub: the master agent (persona, memory, system notifications), the task pipeline,
// capability runs and the daily work trend.
import { effectiveSwitches, switchesOf, trimmed, type SettingsSlice, type StoredSettings } from "../slice";

export interface AgentSettings {
  masterAgentEnabled?: boolean;
  masterAgentPersona?: string;
  masterMemoryEnabled?: boolean;
  masterMemoryCompactContext?: boolean;
  masterNotifySystem?: boolean;
  agentTaskPipelineEnabled?: boolean;
  agentTaskAutoRun?: boolean;
  capabilityAutoRun?: boolean;
  workTrendEnabled?: boolean;
  workTrendHour?: number;
}

export const PERSONA_MAX = 4000;
export const DEFAULT_WORK_TREND_HOUR = 9;
const SWITCHES = {
  masterAgentEnabled: true,
  masterMemoryEnabled: true,
  masterMemoryCompactContext: false,
  masterNotifySystem: true,
  agentTaskPipelineEnabled: true,
  agentTaskAutoRun: false,
  capabilityAutoRun: false,
  workTrendEnabled: true,
};

export const agentSettings: SettingsSlice<AgentSettings, Required<Omit<AgentSettings, "masterAgentPersona">> & Pick<AgentSettings, "masterAgentPersona">> = {
  id: "agent",
  keys: [
    "masterAgentEnabled",
    "masterAgentPersona",
    "masterMemoryEnabled",
    "masterMemoryCompactContext",
    "masterNotifySystem",
    "agentTaskPipelineEnabled",
    "agentTaskAutoRun",
    "capabilityAutoRun",
    "workTrendEnabled",
    "workTrendHour",
  ],
  normalize(src) {
    const out: AgentSettings = {};
    const persona = trimmed(src.masterAgentPersona).slice(0, PERSONA_MAX).trim();
    if (persona) out.masterAgentPersona = persona;
    if (typeof src.workTrendHour === "number" && Number.isFinite(src.workTrendHour)) {
      const hour = Math.min(23, Math.max(0, Math.trunc(src.workTrendHour)));
      if (hour !== DEFAULT_WORK_TREND_HOUR) out.workTrendHour = hour;
    }
    // routed runs were once on by default, so files carry an explicit false: kept as written
    const routed = typeof src.capabilityAutoRun === "boolean" ? { capabilityAutoRun: src.capabilityAutoRun } : {};
    return { ...out, ...switchesOf(src, SWITCHES), ...routed };
  },
  effective(s) {
    return {
      ...effectiveSwitches(s, SWITCHES),
      workTrendHour: s.workTrendHour ?? DEFAULT_WORK_TREND_HOUR,
      ...(s.masterAgentPersona ? { masterAgentPersona: s.masterAgentPersona } : {}),
    };
  },
};

/** The hour the work trend runs at. */
export function workTrendHourOf(s: StoredSettings): number {
  return agentSettings.normalize(s).workTrendHour ?? DEFAULT_WORK_TREND_HOUR;
}
