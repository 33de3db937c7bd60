"use client";

// The settings' "transcribe" tab: the method, and for it the model, the recognition language or
// the OpenRouter key.
import { useEffect, useState } from "react";

import { MaskedField, Section } from "@/components/settings";
import { isDesktop } from "@/lib/client";
import { useI18n } from "@/lib/i18n";
import { QWEN_ASR_MODEL, selectedProfile, type TabProps, updateSelected, useAiSettings } from "@/lib/settings";
import { methodOf, TRANSCRIPTION_METHODS } from "@/lib/voice";

import { methodLabel } from "./methods";

export const LOCALES: ReadonlyArray<[string, string]> = [
  ["", "시스템 언어 (기본)"],
  ["ko-KR", "한국어 (ko-KR)"],
  ["en-US", "English – US (en-US)"],
  ["en-GB", "English – UK (en-GB)"],
  ["ja-JP", "日本語 (ja-JP)"],
  ["zh-CN", "中文 – 简体 (zh-CN)"],
  ["zh-TW", "中文 – 繁體 (zh-TW)"],
  ["es-ES", "Español (es-ES)"],
  ["fr-FR", "Français (fr-FR)"],
  ["de-DE", "Deutsch (de-DE)"],
];

export function TranscribeSection({ root }: TabProps) {
  const { t } = useI18n();
  const [ai, updateAi] = useAiSettings(root);
  const tr = ai.transcribe;
  const method = methodOf(tr.transcribeMethod);
  const [model, setModel] = useState(tr.transcribeModel);
  const [key, setKey] = useState(tr.transcribeApiKey);
  useEffect(() => setModel(tr.transcribeModel), [tr.transcribeModel]);
  useEffect(() => setKey(tr.transcribeApiKey), [tr.transcribeApiKey]);
  const reuseKey = selectedProfile(ai).provider === "openrouter";
  const desktop = isDesktop();
  return (
    <Section title={t("settings.transcribe.title")} hint={t("settings.transcribe.hint")}>
      <div className="orv-settings__row" role="group" aria-label={t("settings.transcribe.title")}>
        {TRANSCRIPTION_METHODS.map((m) => (
          <button
            key={m.id}
            type="button"
            className="orv-settings__btn"
            aria-pressed={m.id === method.id}
            data-method={m.id}
            onClick={() => updateAi((s) => updateSelected(s, { transcribeMethod: m.id }))}
          >
            {methodLabel(t, m.id)}
          </button>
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
      {method.id === "apple" && (
        <label className="orv-settings__field">
          <span className="orv-settings__label">{t("settings.transcribe.locale")}</span>
          <select value={tr.transcribeLocale} onChange={(e) => updateAi((s) => updateSelected(s, { transcribeLocale: e.target.value }))}>
            {LOCALES.map(([value, label]) => (
              <option key={value} value={value}>
                {label}
              </option>
            ))}
          </select>
          <span className="orv-settings__hint">{t("settings.transcribe.localeHint")}</span>
        </label>
      )}
      {method.needsOpenRouterKey &&
        (reuseKey ? (
          <p className="orv-settings__hint">{t("settings.transcribe.reuseMainKey")}</p>
        ) : (
          <MaskedField
            label={t("settings.transcribe.openRouterKey")}
            value={key}
            placeholder="OpenRouter API Key"
            onChange={setKey}
            onCommit={(v) => v.trim() !== tr.transcribeApiKey && updateAi((s) => updateSelected(s, { transcribeApiKey: v.trim() }))}
            showLabel={t("settings.ai.showKey")}
            hideLabel={t("settings.ai.hideKey")}
          />
        ))}
      {method.desktopOnly && <p className={desktop ? "orv-settings__hint" : "orv-settings__warn"}>{t("settings.transcribe.desktopOnly")}</p>}
    </Section>
  );
}
