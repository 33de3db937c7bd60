"use client";
// The status bar's memory and GPU chip: a meter and a percentage for each part shown, the sizes
// in its tooltip; absent in a browser, while both parts are off and while there is no answer.
import { useQuery } from "@tanstack/react-query";

import { useI18n } from "@/lib/i18n";
import { useSystemStats } from "@/lib/settings";
import { meterLevel, systemStatsQueryOptions, systemStatsView, type SystemStatsView } from "@/lib/systemstats";
import type { StatusItem } from "@/lib/workspace";

import "./systemstats.css";

function Meter({ pct }: { pct: number }) {
  const level = meterLevel(pct);
  const fill = "orv-statusbar__meter-fill" + (level ? ` orv-statusbar__meter-fill--${level}` : "");
  return (
    <span className="orv-statusbar__meter">
      <span className={fill} style={{ width: `${Math.min(100, Math.max(0, pct))}%` }} />
    </span>
  );
}

const MemoryIcon = () => (
  <svg width="12" height="12" viewBox="0 0 16 16" aria-hidden="true" fill="none" stroke="currentColor" strokeWidth="1.4">
    <rect x="3" y="3" width="10" height="10" rx="1.5" />
    <path d="M6 1v2M10 1v2M6 13v2M10 13v2M1 6h2M1 10h2M13 6h2M13 10h2" />
  </svg>
);

const GpuIcon = () => (
  <svg width="12" height="12" viewBox="0 0 16 16" aria-hidden="true" fill="none" stroke="currentColor" strokeWidth="1.4">
    <rect x="1" y="4" width="14" height="8" rx="1.5" />
    <circle cx="10.5" cy="8" r="2" />
    <path d="M4 7h2M4 9h2" />
  </svg>
);

export function SystemStatsChip({ data }: { data: SystemStatsView }) {
  const { t } = useI18n();
  const lines = [
    ...(data.mem ? [t("statusbar.sys.mem", { used: data.mem.used, total: data.mem.total, pct: data.mem.pct })] : []),
    ...(data.gpu ? [t("statusbar.sys.gpu", { pct: data.gpu.pct })] : []),
  ];
  return (
    <span className="orv-statusbar__chip orv-statusbar__sys" aria-label={t("statusbar.sys.aria")} title={lines.join("\n")}>
      {data.mem && (
        <span className="orv-statusbar__sysItem">
          <MemoryIcon />
          <Meter pct={data.mem.pct} />
          <span>{data.mem.pct}%</span>
        </span>
      )}
      {data.gpu && (
        <span className="orv-statusbar__sysItem">
          <GpuIcon />
          <Meter pct={data.gpu.pct} />
          <span>{data.gpu.pct}%</span>
        </span>
      )}
    </span>
  );
}

function useSystemStatsData(): SystemStatsView | null {
  const [settings] = useSystemStats();
  const options = systemStatsQueryOptions(settings);
  const q = useQuery(options);
  return options.enabled ? systemStatsView(q.data, settings) : null;
}

export const systemStatsItem: StatusItem<SystemStatsView> = {
  id: "system.stats",
  side: "end",
  order: 90,
  useData: useSystemStatsData,
  Chip: SystemStatsChip,
};
