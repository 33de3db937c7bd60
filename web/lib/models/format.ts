// How the model manager writes sizes and counts.

const UNITS = ["B", "KB", "MB", "GB", "TB"];

/** Bytes in binary units: a whole number from 100 up (and for bytes), else one decimal. */
export function formatSize(bytes: number): string {
  if (!Number.isFinite(bytes) || bytes <= 0) return "0 B";
  const index = Math.max(0, Math.min(4, Math.floor(Math.log(bytes) / Math.log(1024))));
  const value = bytes / 1024 ** index;
  return `${value >= 100 || index === 0 ? Math.round(value) : value.toFixed(1)} ${UNITS[index]}`;
}

/** A download or like count: "2.5M", "1.5K", the number, or "0" when there is none. */
export function formatCount(n: number | null | undefined): string {
  if (n == null || !Number.isFinite(n)) return "0";
  if (n >= 1_000_000) return `${(n / 1_000_000).toFixed(1)}M`;
  if (n >= 1_000) return `${(n / 1_000).toFixed(1)}K`;
  return String(n);
}
