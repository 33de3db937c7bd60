"use client";

// The local-model section of the settings ("local" tab): the runtime, the server's address and
// interpreter, the models (recommended, searched, cached), the engine and the server controls.
import { useState } from "react";

import { HtmlHint, Section } from "@/components/settings";
import { isDesktop } from "@/lib/client";
import { useI18n } from "@/lib/i18n";
import { useModelManager, useMlxSettings } from "@/lib/models";
import { mlxEndpoint, portFromField, type TabProps } from "@/lib/settings";

import { Downloaded, Recommended, Search } from "./ModelLists";
import { RuntimeLine } from "./RuntimeLine";
import { ServerRow } from "./ServerRow";

/** The extra-arguments field's example: flags that change the answers, none that run downloaded code. */
export const EXTRA_ARGS_EXAMPLE = "--max-tokens 2048";

export function ModelSection(_: TabProps) {
  const { t } = useI18n();
  const [settings, update] = useMlxSettings();
  const manager = useModelManager();
  const [advanced, setAdvanced] = useState(false);
  const desktop = isDesktop();
  const lists = { desktop, settings, update, manager };
  return (
    <Section title={t("settings.local.title")} hint={t("settings.local.hint")}>
      <div className="orv-models">
        {!desktop && (
          <p className="orv-settings__warn" role="status">
            <HtmlHint inline html={t("mlx.unavailable")} />
          </p>
        )}
        <RuntimeLine desktop={desktop} runtime={manager.runtime} provision={manager.provision} onInstall={() => void manager.provisionRuntime()} />
        <span className="orv-settings__row">
          <label className="orv-settings__field">
            <span className="orv-settings__label">{t("mlx.host")}</span>
            <input value={settings.host} onChange={(e) => update({ host: e.target.value })} />
          </label>
          <label className="orv-settings__field">
            <span className="orv-settings__label">{t("mlx.port")}</span>
            <input type="number" min={1} max={65535} value={settings.port} onChange={(e) => update({ port: portFromField(e.target.value) })} />
          </label>
        </span>
        <p className="orv-settings__line">
          {t("mlx.endpoint")} <code>{mlxEndpoint(settings)}</code>
        </p>
        <label className="orv-settings__field">
          <span className="orv-settings__label">{t("mlx.pythonPath")}</span>
          <input value={settings.pythonPath} placeholder="python3" onChange={(e) => update({ pythonPath: e.target.value })} />
        </label>
        <button type="button" className="orv-settings__linkbtn" onClick={() => setAdvanced((a) => !a)}>
          {advanced ? t("mlx.advanced.hide") : t("mlx.advanced.show")}
        </button>
        {advanced && (
          <label className="orv-settings__field">
            <span className="orv-settings__label">{t("mlx.extraArgs")}</span>
            <input value={settings.extraArgs} placeholder={EXTRA_ARGS_EXAMPLE} onChange={(e) => update({ extraArgs: e.target.value })} />
          </label>
        )}
        <Recommended {...lists} />
        <Search {...lists} />
        <Downloaded {...lists} />
        <div className="orv-settings__field" role="radiogroup" aria-label={t("mlx.engine.label")}>
          <span className="orv-settings__label">{t("mlx.engine.label")}</span>
          <span className="orv-settings__row">
            {(["lm", "vlm"] as const).map((e) => (
              <button key={e} type="button" className="orv-settings__btn" aria-pressed={settings.engine === e} onClick={() => update({ engine: e })}>
                {t(`mlx.engine.${e}`)}
              </button>
            ))}
          </span>
          <p className="orv-settings__hint">{t("mlx.engine.hint")}</p>
        </div>
        <ServerRow desktop={desktop} settings={settings} manager={manager} />
      </div>
    </Section>
  );
}
