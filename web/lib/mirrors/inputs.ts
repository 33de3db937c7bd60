// What the mirrors read of the records of other subsystems: only the fields they use. Records of
// subsystems that the workspace does not hold yet reach the mirrors as empty lists. Each list is
// named by the id of the reference source that reads it.
import type { LinkIndex } from "@/lib/workspace";

export interface HubMember {
  id: string;
  name: string;
  role?: string;
  title?: string;
  aiProfileId?: string;
  kind?: string;
}

export interface HubGoal {
  id: string;
  title: string;
  status: string;
  updatedAt?: number;
}

export interface HubTask {
  id: string;
  title: string;
  status: string;
  order?: number;
  goalId?: string;
  agentId?: string;
  agentName?: string;
  aiProfileId?: string;
  workflowId?: string;
  resultDocs?: string[];
  updatedAt?: number;
}

export interface HubActivity {
  id: string;
  title: string;
  at: string;
  kind: string;
  detail?: string;
  agentId: string;
  agentName?: string;
  goalId?: string;
  taskId?: string;
  href?: string;
  hrefLabel?: string;
  resultDocs?: string[];
}

export interface HubRun {
  threadId: string;
  goalId: string;
  status: string;
  attempt: number;
  startedAt: number;
  updatedAt?: number;
  queue?: string[];
  inFlight?: string[];
  completed?: string[];
  failed?: string[];
}

export interface AgentHubData {
  team: readonly HubMember[];
  goals: readonly HubGoal[];
  tasks: readonly HubTask[];
  activities: readonly HubActivity[];
  runs: readonly HubRun[];
}

export interface HubWorkflow {
  id: string;
  name: string;
  updatedAt?: number;
  executors?: Record<string, { kind?: string; agentId?: string; aiProfileId?: string }>;
}

export interface HubSchedule {
  id: string;
  name: string;
  updatedAt?: number;
  workflowId?: string;
  aiProfileId?: string;
  lastHref?: string;
}

export interface HubAiRun {
  id: string;
  title: string;
  at: string;
  agentId?: string;
  goalId?: string;
  taskId?: string;
  href?: string;
}

export interface InboxSuggestion {
  id: string;
  title: string;
  status: string;
  sources?: Array<{ kind?: string; label?: string; relPath?: string }>;
  action?: { type: string; root?: string; relPath?: string; targetRelPath?: string; id?: string };
}

export interface MemoryEntry {
  id: string;
  text: string;
  lastSeenAt?: string;
  sourceKind?: string;
  sourceRef?: string;
}

export interface Reminder {
  id: string;
  title: string;
  dueIso?: string;
  listName?: string;
}

export interface CalendarEvent {
  id: string;
  title: string;
  startIso?: string;
}

export interface Contact {
  id: string;
  displayName: string;
}

export interface AiProfile {
  id: string;
  name: string;
  provider?: string;
  model?: string;
}

/** One workspace root as the reference mirror reads it. */
export interface RootSnapshot {
  root: string;
  /** The notes with their outgoing links, comment links included. */
  index: LinkIndex;
  files: ReadonlyArray<{ relPath: string; name: string; modifiedMs: number; size: number; downloaded: boolean }>;
  /** What each reference source read of the root (its `readRoot`), under the source's id. */
  readonly [source: string]: unknown;
}

export interface ReferenceInputs extends AgentHubData {
  mainRoot: string;
  roots: readonly RootSnapshot[];
  reminders: readonly Reminder[];
  /** The reminders of every linked list were read in full. */
  reminderScopeComplete: boolean;
  events: readonly CalendarEvent[];
  contacts: readonly Contact[];
  /** The contact list was fetched without error. */
  contactScopeComplete: boolean;
  schedules: readonly HubSchedule[];
  workflows: readonly HubWorkflow[];
  aiRuns: readonly HubAiRun[];
  /** The comments as the comments subsystem keeps them. */
  comments: readonly unknown[];
  suggestions: readonly InboxSuggestion[];
  memories: readonly MemoryEntry[];
  aiProfiles: readonly AiProfile[];
}
