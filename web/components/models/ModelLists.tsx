// The model lists of the local-model section: the recommended models, the hub search with its
// results, and the models in the cache.
import { useState } from "react";

import { useI18n, type TFunction } from "@/lib/i18n";
import { type DownloadProgress, formatCount, formatSize, type ManagedModel, type ModelManager } from "@/lib/models";
import { engineForModel, type MlxConfig, RECOMMENDED_MODELS } from "@/lib/settings";

interface ListProps {
  desktop: boolean;
  settings: MlxConfig;
  update(patch: Partial<MlxConfig>): void;
  manager: ModelManager;
}

const cached = (models: readonly ManagedModel[], id: string) => models.some((m) => m.repoId === id);
const running = (d: DownloadProgress | undefined) => d?.state === "downloading";

export function progressText(t: TFunction, d: DownloadProgress): string {
  if (d.state === "error") return t("mlx.download.error", { error: d.error ?? "" });
  if (d.state === "done") return t("mlx.download.done");
  if (typeof d.percent === "number") return `${d.percent}%`;
  return d.message || t("mlx.download.inProgress");
}

export function Recommended({ desktop, settings, update, manager }: ListProps) {
  const { t } = useI18n();
  const pick = (id: string, engine: MlxConfig["engine"]) => {
    update({ selectedModel: id, engine });
    if (desktop && !cached(manager.models, id) && !running(manager.downloads[id])) void manager.download(id);
  };
  return (
    <>
      <h4 className="orv-settings__label">{t("mlx.reco.title")}</h4>
      <ul className="orv-settings__list orv-models__reco">
        {RECOMMENDED_MODELS.map((m) => {
          const icon = cached(manager.models, m.id) ? "✓" : running(manager.downloads[m.id]) ? null : "↓";
          return (
            <li key={m.id}>
              <button type="button" className="orv-settings__btn" aria-pressed={settings.selectedModel === m.id} data-repo={m.id} onClick={() => pick(m.id, m.engine)}>
                {m.label} <small className="orv-settings__badge">{m.engine === "vlm" ? t("mlx.engine.vlmShort") : t("mlx.engine.lmShort")}</small>{" "}
                {icon ?? <span className="orv-models__spinner" aria-hidden="true" />}
              </button>
            </li>
          );
        })}
      </ul>
      <p className="orv-settings__hint">{t("mlx.reco.hint")}</p>
    </>
  );
}

export function Search({ desktop, manager }: ListProps) {
  const { t } = useI18n();
  const [query, setQuery] = useState("");
  return (
    <>
      <span className="orv-settings__row">
        <input
          aria-label={t("mlx.search.button")}
          placeholder={t("mlx.search.placeholder")}
          value={query}
          onChange={(e) => setQuery(e.target.value)}
          onKeyDown={(e) => e.key === "Enter" && !manager.searching && manager.search(query)}
        />
        <button type="button" className="orv-settings__btn" disabled={manager.searching} onClick={() => manager.search(query)}>
          {manager.searching && <span className="orv-models__spinner" aria-hidden="true" />}
          {t("mlx.search.button")}
        </button>
      </span>
      {manager.searchError != null && (
        <p className="orv-settings__warn" role="alert">
          {t("mlx.search.failed", { error: manager.searchError })}
        </p>
      )}
      {manager.results.length > 0 && (
        <ul className="orv-settings__list orv-models__results">
          {manager.results.map((r) => {
            const d = manager.downloads[r.id];
            return (
              <li key={r.id} data-repo={r.id}>
                <span className="orv-models__id">{r.id}</span>{" "}
                <small className="orv-settings__badge">
                  ↓ {formatCount(r.downloads)} · ♥ {formatCount(r.likes)}
                </small>{" "}
                {r.gated && <small className="orv-settings__badge orv-models__gated">{t("mlx.gated")}</small>}{" "}
                {d && <small className="orv-models__progress">{progressText(t, d)}</small>}{" "}
                {cached(manager.models, r.id) ? (
                  <span className="orv-settings__badge">{t("mlx.download.downloaded")}</span>
                ) : running(d) ? (
                  <button type="button" className="orv-settings__btn" onClick={() => void manager.cancel(r.id)}>
                    {t("mlx.download.cancel")}
                  </button>
                ) : (
                  <button
                    type="button"
                    className="orv-settings__btn"
                    disabled={!desktop}
                    title={desktop ? undefined : t("mlx.download.desktopOnly")}
                    onClick={() => void manager.download(r.id)}
                  >
                    {t("mlx.download.button")}
                  </button>
                )}
              </li>
            );
          })}
        </ul>
      )}
    </>
  );
}

export function Downloaded({ settings, update, manager }: ListProps) {
  const { t } = useI18n();
  return (
    <>
      <h4 className="orv-settings__label">
        {t("mlx.models.downloaded")} ({manager.models.length})
      </h4>
      {manager.models.length === 0 ? (
        <p className="orv-settings__hint">{t("mlx.models.empty")}</p>
      ) : (
        <ul className="orv-settings__list orv-models__cached" role="radiogroup" aria-label={t("mlx.models.downloaded")}>
          {manager.models.map((m) => (
            <li key={m.repoId} data-repo={m.repoId}>
              <label className="orv-settings__switch">
                <input
                  type="radio"
                  name="orv-mlx-model"
                  checked={settings.selectedModel === m.repoId}
                  onChange={() => update({ selectedModel: m.repoId, engine: engineForModel(m.repoId) })}
                />
                <span className="orv-models__id">{m.repoId}</span> <small className="orv-settings__badge">{formatSize(m.sizeBytes)}</small>
              </label>{" "}
              <button type="button" className="orv-settings__btn" aria-label={t("mlx.models.delete", { name: m.repoId })} onClick={() => void manager.remove(m.repoId)}>
                {t("common.delete")}
              </button>
            </li>
          ))}
        </ul>
      )}
    </>
  );
}
