// The memory and GPU figures of the status bar: the desktop's `system_stats_read`, polled while
// the bar is shown and the window is in front, and the texts and meters made of each answer.
import { invoke, isBuilt, isDesktop } from "@/lib/client";

export interface SystemStats {
  memTotalBytes: number;
  memUsedBytes: number;
  gpuUtilPercent: number | null;
}

/** The figures, or null in a browser and on any failure (the chip then shows nothing). */
export async function readSystemStats(): Promise<SystemStats | null> {
  if (!isDesktop() || !isBuilt("system_stats_read")) return null;
  try {
    return (await invoke<SystemStats>("system_stats_read")) ?? null;
  } catch {
    return null;
  }
}

export const systemStatsKey = ["system", "stats"] as const;

/** The polling query: desktop only and while a part is shown, every max(1 s, interval), never in the background. */
export function systemStatsQueryOptions(settings: { showMemory: boolean; showGpu: boolean; intervalSec: number }) {
  return {
    queryKey: systemStatsKey,
    queryFn: readSystemStats,
    enabled: isDesktop() && (settings.showMemory || settings.showGpu),
    refetchInterval: Math.max(1000, 1000 * settings.intervalSec),
    refetchIntervalInBackground: false,
    refetchOnWindowFocus: false,
    staleTime: 0,
    retry: false,
  } as const;
}

const UNITS = ["B", "KB", "MB", "GB", "TB"] as const;

/** "0 B" for nothing; else by powers of 1024 up to TB, whole from 100 up or in bytes, else one decimal. */
export function formatStatBytes(value: number): string {
  if (!Number.isFinite(value) || value <= 0) return "0 B";
  let unit = 0;
  while (unit < UNITS.length - 1 && value >= 1024 ** (unit + 1)) unit++;
  const n = value / 1024 ** unit;
  return `${n >= 100 || unit === 0 ? Math.round(n) : n.toFixed(1)} ${UNITS[unit]}`;
}

export type MeterLevel = "danger" | "warn" | null;

export function meterLevel(pct: number): MeterLevel {
  return pct >= 90 ? "danger" : pct >= 70 ? "warn" : null;
}

export interface SystemStatsView {
  mem: { pct: number; used: string; total: string } | null;
  gpu: { pct: number } | null;
}

/** The parts the chip shows of an answer under the settings; null when it shows none. */
export function systemStatsView(stats: SystemStats | null | undefined, settings: { showMemory: boolean; showGpu: boolean }): SystemStatsView | null {
  if (!stats) return null;
  const mem =
    settings.showMemory && stats.memTotalBytes > 0
      ? {
          pct: Math.round((stats.memUsedBytes / stats.memTotalBytes) * 100),
          used: formatStatBytes(stats.memUsedBytes),
          total: formatStatBytes(stats.memTotalBytes),
        }
      : null;
  const gpu = settings.showGpu && typeof stats.gpuUtilPercent === "number" ? { pct: Math.round(stats.gpuUtilPercent) } : null;
  return mem || gpu ? { mem, gpu } : null;
}
