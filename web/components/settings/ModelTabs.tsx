"use client";

// The local model and transcription tabs. On this platform the local model manager and the
// on-device transcription methods cannot run: they show as unavailable, with their controls
// disabled, while the stored settings ("orvane:mlx", the chosen method) are kept as they are.
import { useEffect, useState } from "react";

import { isDesktop } from "@/lib/client";
import { useI18n, type TFunction } from "@/lib/i18n";
import {
  QWEN_ASR_MODEL,
  RECOMMENDED_MODELS,
  type TranscribeMethod,
  engineForModel,
  mlxEndpoint,
  selectedProfile,
  updateSelected,
  useAiSettings,
  useMlxConfig,
} from "@/lib/settings";

import { projectPage, useOpenExternal } from "./links";
import { HtmlHint, MaskedField, Section } from "./parts";
import type { TabProps } from "@/lib/settings";

export function LocalTab(_: TabProps) {
  const { t } = useI18n();
  const [mlx] = useMlxConfig();
  const [advanced, setAdvanced] = useState(false);
  const open = useOpenExternal();
  const uv = projectPage("uv");
  const engine = mlx.engine ?? engineForModel(mlx.selectedModel);
  // Inside the desktop application the reason is the platform, never a missing desktop app.
  const desktop = isDesktop();
  const unavailable = desktop ? t("mlx.linuxUnavailable") : t("mlx.unavailable");
  return (
    <Section title={t("settings.local.title")} hint={t("settings.local.hint")}>
      <p className="orv-settings__warn" role="status">
        <HtmlHint inline html={unavailable} />
      </p>
      <p className="orv-settings__line">
        <span className="orv-settings__dot orv-settings__dot--off" aria-hidden="true" /> {t("mlx.runtime.notInstalled")}{" "}
        {uv && (
          <a className="orv-settings__link" href={uv} onClick={(e) => (e.preventDefault(), open(uv))}>
            {t("mlx.runtime.installUv")}
          </a>
        )}
      </p>
      <fieldset className="orv-settings__fieldset" disabled>
        <span className="orv-settings__row">
          <label className="orv-settings__field">
            <span className="orv-settings__label">{t("mlx.host")}</span>
            <input value={mlx.host} readOnly />
          </label>
          <label className="orv-settings__field">
            <span className="orv-settings__label">{t("mlx.port")}</span>
            <input type="number" value={mlx.port} readOnly />
          </label>
        </span>
        <p className="orv-settings__line">
          {t("mlx.endpoint")} <code>{mlxEndpoint(mlx)}</code>
        </p>
        <label className="orv-settings__field">
          <span className="orv-settings__label">{t("mlx.pythonPath")}</span>
          <input value={mlx.pythonPath} placeholder="python3" readOnly />
        </label>
        <button type="button" className="orv-settings__linkbtn" onClick={() => setAdvanced((a) => !a)}>
          {advanced ? t("mlx.advanced.hide") : t("mlx.advanced.show")}
        </button>
        {advanced && (
          <label className="orv-settings__field">
            <span className="orv-settings__label">{t("mlx.extraArgs")}</span>
            <input value={mlx.extraArgs} placeholder="--max-tokens 2048 --trust-remote-code" readOnly />
          </label>
        )}
        <h4 className="orv-settings__label">{t("mlx.reco.title")}</h4>
        <ul className="orv-settings__list">
          {RECOMMENDED_MODELS.map((m) => (
            <li key={m.id}>
              <button type="button" className="orv-settings__btn" aria-pressed={mlx.selectedModel === m.id}>
                {m.label} · {m.engine === "vlm" ? t("mlx.engine.vlmShort") : t("mlx.engine.lmShort")}
              </button>
            </li>
          ))}
        </ul>
        <p className="orv-settings__hint">{t("mlx.reco.hint")}</p>
        <span className="orv-settings__row">
          <input aria-label={t("mlx.search.button")} placeholder={t("mlx.search.placeholder")} />
          <button type="button" className="orv-settings__btn">
            {t("mlx.search.button")}
          </button>
        </span>
        <h4 className="orv-settings__label">{t("mlx.models.downloaded")} (0)</h4>
        <p className="orv-settings__hint">{t("mlx.models.empty")}</p>
        <div className="orv-settings__field" role="radiogroup" aria-label={t("mlx.engine.label")}>
          <span className="orv-settings__label">{t("mlx.engine.label")}</span>
          {(["lm", "vlm"] as const).map((e) => (
            <label key={e} className="orv-settings__switch">
              <input type="radio" name="orv-mlx-engine" checked={engine === e} readOnly />
              <span>{t(`mlx.engine.${e}`)}</span>
            </label>
          ))}
          <p className="orv-settings__hint">{t("mlx.engine.hint")}</p>
        </div>
        <p className="orv-settings__line">
          <span className="orv-settings__dot orv-settings__dot--off" aria-hidden="true" /> {t("mlx.server.label", { state: t("mlx.state.stopped") })}{" "}
          <button type="button" className="orv-settings__btn" title={desktop ? t("mlx.linuxUnavailable") : t("mlx.server.desktopOnly")}>
            {t("mlx.server.start")}
          </button>
        </p>
      </fieldset>
    </Section>
  );
}

const METHODS: ReadonlyArray<{ id: TranscribeMethod; label: (t: TFunction) => string; desktopOnly: boolean; editableModel: boolean; needsOpenRouterKey: boolean }> = [
  { id: "openrouter-qwen", label: () => "OpenRouter Qwen3-ASR", desktopOnly: false, editableModel: true, needsOpenRouterKey: true },
  { id: "apple", label: (t) => t("settings.transcribe.method.apple"), desktopOnly: true, editableModel: false, needsOpenRouterKey: false },
  { id: "whisper", label: (t) => t("settings.transcribe.method.whisper"), desktopOnly: true, editableModel: false, needsOpenRouterKey: false },
];

/** The methods this platform can run: none of the on-device ones. */
const available = (m: (typeof METHODS)[number]) => !m.desktopOnly;

export function TranscribeTab({ root }: TabProps) {
  const { t } = useI18n();
  const [ai, updateAi] = useAiSettings(root);
  const tr = ai.transcribe;
  const method = METHODS.find((m) => m.id === tr.transcribeMethod) ?? METHODS[2];
  const [model, setModel] = useState(tr.transcribeModel);
  const [key, setKey] = useState(tr.transcribeApiKey);
  useEffect(() => setModel(tr.transcribeModel), [tr.transcribeModel]);
  useEffect(() => setKey(tr.transcribeApiKey), [tr.transcribeApiKey]);
  const reuseKey = selectedProfile(ai).provider === "openrouter";
  return (
    <Section title={t("settings.transcribe.title")} hint={t("settings.transcribe.hint")}>
      <div className="orv-settings__field" role="radiogroup" aria-label={t("settings.transcribe.title")}>
        {METHODS.map((m) => (
          <label key={m.id} className={available(m) ? "orv-settings__switch" : "orv-settings__switch orv-settings__switch--disabled"}>
            <input
              type="radio"
              name="orv-transcribe-method"
              checked={m.id === tr.transcribeMethod}
              disabled={!available(m)}
              onChange={() => updateAi((s) => updateSelected(s, { transcribeMethod: m.id }))}
            />
            <span>{m.label(t)}</span>
            {m.desktopOnly && <small className="orv-settings__badge">{t("settings.transcribe.desktopOnly")}</small>}
          </label>
        ))}
      </div>
      {method.editableModel && (
        <label className="orv-settings__field">
          <span className="orv-settings__label">{t("settings.transcribe.model")}</span>
          <input
            value={model}
            placeholder={QWEN_ASR_MODEL}
            onChange={(e) => setModel(e.target.value)}
            onBlur={() => updateAi((s) => updateSelected(s, { transcribeModel: model.trim() }))}
          />
        </label>
      )}
      {method.needsOpenRouterKey &&
        (reuseKey ? (
          <p className="orv-settings__hint">{t("settings.transcribe.reuseMainKey")}</p>
        ) : (
          <MaskedField
            label={t("settings.transcribe.openRouterKey")}
            value={key}
            onChange={setKey}
            onCommit={(v) => v.trim() !== tr.transcribeApiKey && updateAi((s) => updateSelected(s, { transcribeApiKey: v.trim() }))}
            showLabel={t("settings.ai.showKey")}
            hideLabel={t("settings.ai.hideKey")}
          />
        ))}
    </Section>
  );
}
