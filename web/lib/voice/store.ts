// What the voice views share across the window: whether the recorder's dialog is open, and the
// recording the minutes dialog is open on.
import { useSyncExternalStore } from "react";

export interface MinutesTarget {
  root: string;
  audioRelPath: string;
  audioBase64: string;
  mime: string;
}

interface VoiceState {
  recorderOpen: boolean;
  minutes: MinutesTarget | null;
}

let state: VoiceState = { recorderOpen: false, minutes: null };
const listeners = new Set<() => void>();

function set(patch: Partial<VoiceState>): void {
  state = { ...state, ...patch };
  listeners.forEach((l) => l());
}

const subscribe = (l: () => void) => (listeners.add(l), () => void listeners.delete(l));

export const setRecorderOpen = (open: boolean) => set({ recorderOpen: open });
export const recorderOpen = () => state.recorderOpen;
export const useRecorderOpen = () => useSyncExternalStore(subscribe, () => state.recorderOpen, () => false);

export const openMinutes = (target: MinutesTarget) => set({ minutes: target });
export const closeMinutes = () => set({ minutes: null });
export const useMinutesTarget = () => useSyncExternalStore(subscribe, () => state.minutes, () => null);

/** The recorder's state as the rail and the indicator show it. */
export interface RecorderStatus {
  phase: "idle" | "recording" | "recorded" | "error";
  saving: boolean;
}

let status: RecorderStatus = { phase: "idle", saving: false };

export function setRecorderStatus(next: RecorderStatus): void {
  if (next.phase === status.phase && next.saving === status.saving) return;
  status = next;
  listeners.forEach((l) => l());
}
export const useRecorderStatus = () => useSyncExternalStore(subscribe, () => status, () => status);
