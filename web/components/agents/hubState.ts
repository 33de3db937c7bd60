// The hub's view state in this window: open or closed and the open section (kept per workspace in
// the window's view memory), whether the chat column shows (by the window's width until the user
// chooses), the goal or task to reveal and the notice line.
import { useSyncExternalStore } from "react";

import { keepView, recallView } from "@/lib/workspace";

export const SECTION_IDS = ["advising", "goal", "task", "workflow", "skill", "scheduled", "docs", "links", "org", "log", "dashboard"] as const;
export type SectionId = (typeof SECTION_IDS)[number];
export const DEFAULT_SECTION: SectionId = "advising";

/** The widest window whose chat column starts hidden. */
export const NARROW_WIDTH = 1180;

export interface Reveal {
  kind: "goal" | "task";
  id: string;
  /** Counts the requests, so that revealing the same item again flashes it again. */
  n: number;
}

export interface HubState {
  root: string;
  open: boolean;
  section: SectionId;
  /** The user's choice; null follows the window's width. */
  chat: boolean | null;
  reveal: Reveal | null;
  notice: string | null;
  /** The task whose run log the Log shows opened. */
  runLog: string | null;
}

const isSection = (v: unknown): v is SectionId => typeof v === "string" && (SECTION_IDS as readonly string[]).includes(v);

let state: HubState = { root: "", open: false, section: DEFAULT_SECTION, chat: null, reveal: null, notice: null, runLog: null };
const watchers = new Set<() => void>();

function set(patch: Partial<HubState>): void {
  state = { ...state, ...patch };
  if (state.root) keepView(state.root, { agents: state.open, agentSection: state.section });
  [...watchers].forEach((w) => w());
}

const subscribe = (l: () => void) => {
  watchers.add(l);
  return () => void watchers.delete(l);
};

export const hubState = (): HubState => state;
export const useHubState = (): HubState => useSyncExternalStore(subscribe, hubState, hubState);

/** The window shows `root`: its remembered hub state comes back (closed at "advising" by default). */
export function followRoot(root: string): void {
  if (root === state.root) return;
  const memory = recallView(root);
  const next = { root, open: memory.agents === true, section: isSection(memory.agentSection) ? memory.agentSection : DEFAULT_SECTION, reveal: null, notice: null };
  state = { ...state, ...next };
  [...watchers].forEach((w) => w());
}

export function openHub(section?: SectionId): void {
  set({ open: true, ...(section ? { section } : {}) });
}

/** Closes the hub; the section it reopens at is "advising" again. */
export function closeHub(): void {
  if (!state.open && state.section === DEFAULT_SECTION) return;
  set({ open: false, section: DEFAULT_SECTION, reveal: null, notice: null });
}

export function toggleHub(): void {
  if (state.open) closeHub();
  else openHub();
}

export const showSection = (section: SectionId) => set({ section, reveal: null });
/** Opens the Log at a task's run log. */
export const viewRunLog = (taskId: string) => set({ open: true, section: "log", runLog: taskId, reveal: null });
export const setChatShown = (shown: boolean) => set({ chat: shown });
export const setNotice = (notice: string | null) => set({ notice });

let reveals = 0;
/** Opens the section of a goal or task and asks it to scroll to the item and flash it. */
export function revealItem(kind: Reveal["kind"], id: string): void {
  set({ open: true, section: kind, reveal: { kind, id, n: ++reveals } });
}

/** Whether the chat column shows at this window width. */
export const chatShown = (s: HubState, width: number): boolean => s.chat ?? width > NARROW_WIDTH;

/** Back to closed with nothing chosen (tests). */
export function resetHubState(): void {
  state = { root: "", open: false, section: DEFAULT_SECTION, chat: null, reveal: null, notice: null, runLog: null };
  [...watchers].forEach((w) => w());
}
