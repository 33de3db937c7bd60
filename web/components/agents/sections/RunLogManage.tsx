// The run log's management: its size now, the most it may take (1, 2 or 5 MB, held to the
// 2 MiB cap), keeping the newest runs, deleting the older ones and deleting everything.
import { useEffect, useState } from "react";

import {
  RUN_LOG_CAP_BYTES,
  RUN_LOG_SETTINGS_CHANGED,
  RUN_LOG_SIZE_CHOICES,
  clearRuns,
  deleteRunsOlderThanDays,
  keepNewestRuns,
  readRunLogSettings,
  reapplyRunBudget,
  runLogBudgetBytes,
  writeRunLogSettings,
} from "@/lib/agents";
import { useI18n } from "@/lib/i18n";

import { sizeText } from "./runLogText";

function useRunLogSettings() {
  const [settings, setSettings] = useState(readRunLogSettings);
  useEffect(() => {
    const reread = () => setSettings(readRunLogSettings());
    window.addEventListener(RUN_LOG_SETTINGS_CHANGED, reread);
    return () => window.removeEventListener(RUN_LOG_SETTINGS_CHANGED, reread);
  }, []);
  return settings;
}

export function RunLogManage({ root, count, sizeBytes }: { root: string; count: number; sizeBytes: number }) {
  const { t } = useI18n();
  const settings = useRunLogSettings();
  const [keep, setKeep] = useState("100");
  const [days, setDays] = useState("30");
  const positive = (s: string) => {
    const n = Number(s);
    return Number.isInteger(n) && n > 0 ? n : null;
  };
  const setSize = (mb: number) => {
    if (writeRunLogSettings({ maxSizeMb: mb })) reapplyRunBudget(root);
  };
  return (
    <div className="orv-hub__manage" role="group" aria-label={t("activitylog.manage.title")}>
      <span>{t("activitylog.manage.current", { count, size: sizeText(sizeBytes, t) })}</span>
      <label>
        {t("activitylog.manage.maxSize")}{" "}
        <select value={settings.maxSizeMb} onChange={(e) => setSize(Number(e.target.value))}>
          {RUN_LOG_SIZE_CHOICES.map((mb) => (
            <option key={mb} value={mb}>
              {mb * 1_048_576 > RUN_LOG_CAP_BYTES ? `${mb} MB (${sizeText(RUN_LOG_CAP_BYTES, t)})` : `${mb} MB`}
            </option>
          ))}
        </select>
      </label>
      <span className="orv-hub__muted" data-budget={runLogBudgetBytes(settings)}>
        ≤ {sizeText(runLogBudgetBytes(settings), t)}
      </span>
      <label>
        {t("activitylog.manage.keepNewest")}{" "}
        <input type="number" min={1} value={keep} onChange={(e) => setKeep(e.target.value)} aria-label={t("activitylog.manage.keepNewest")} />
      </label>
      <button type="button" className="orv-hub__btn" disabled={positive(keep) == null} onClick={() => keepNewestRuns(root, positive(keep)!)}>
        {t("activitylog.manage.keepN", { n: positive(keep) ?? "" })}
      </button>
      <label>
        {t("activitylog.manage.deleteOlder")}{" "}
        <input type="number" min={1} value={days} onChange={(e) => setDays(e.target.value)} aria-label={t("activitylog.manage.deleteOlder")} />
      </label>
      <button type="button" className="orv-hub__btn" disabled={positive(days) == null} onClick={() => deleteRunsOlderThanDays(root, positive(days)!)}>
        {t("activitylog.manage.olderThanN", { n: positive(days) ?? "" })}
      </button>
      <button type="button" className="orv-hub__btn orv-hub__btn--danger" disabled={count === 0} onClick={() => clearRuns(root)}>
        {t("activitylog.manage.clearAll")}
      </button>
    </div>
  );
}
