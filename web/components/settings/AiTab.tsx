"use client";

// The AI tab: the workspace's provider profiles and the profile used for ontology analysis.
import { useEffect, useState } from "react";

import { providerKeyPage, useOpenExternal } from "./links";
import { LOCAL_PROVIDER } from "@/lib/ai";
import { useI18n } from "@/lib/i18n";
import {
  APPROVAL_MODES,
  PROVIDERS,
  type AiProfile,
  type ApprovalMode,
  type ProviderId,
  addProfile,
  approvalModeOf,
  defaultProfileName,
  isCliProvider,
  mlxEndpoint,
  normalizeRelativePath,
  profileName,
  providerInfo,
  removeProfile,
  renameProfile,
  selectOntologyProfile,
  selectProfile,
  selectedProfile,
  updateSelected,
  useAiSettings,
  useMlxConfig,
  ontologyExclusions,
  useSettingsSlice,
} from "@/lib/settings";

import { KeyringProblem } from "./KeyringProblem";
import { MaskedField, Section, Switch } from "./parts";
import type { TabProps } from "@/lib/settings";

const CUSTOM = "\u0000custom";

/** The model list: the provider's default, its known models, or a custom name. */
export function ModelChoice({ provider, model, onChange, label }: { provider: ProviderId; model: string; onChange(m: string): void; label: string }) {
  const { t } = useI18n();
  const info = providerInfo(provider);
  const known = model === "" || info.models.includes(model);
  const [custom, setCustom] = useState(!known);
  const [draft, setDraft] = useState(model);
  useEffect(() => {
    setDraft(model);
    if (model !== "" && !info.models.includes(model)) setCustom(true);
  }, [model, info.models]);
  return (
    <div className="orv-settings__field">
      <span className="orv-settings__label">{label}</span>
      <select
        aria-label={label}
        value={custom ? CUSTOM : model}
        onChange={(e) => {
          if (e.target.value === CUSTOM) return setCustom(true);
          setCustom(false);
          onChange(e.target.value);
        }}
      >
        <option value="">
          {info.defaultModel ? t("settings.ai.modelDefaultOpt", { model: info.defaultModel }) : t("settings.ai.modelDefaultOptEmpty")}
        </option>
        {info.models.map((m) => (
          <option key={m} value={m}>
            {m}
          </option>
        ))}
        <option value={CUSTOM}>{t("settings.ai.modelCustom")}</option>
      </select>
      {custom && (
        <input
          aria-label={t("settings.ai.modelCustom")}
          value={draft}
          placeholder={
            info.defaultModel ? t("settings.ai.modelDefaultPlaceholder", { model: info.defaultModel }) : t("settings.ai.modelCliPlaceholder")
          }
          onChange={(e) => setDraft(e.target.value)}
          onBlur={() => onChange(draft.trim())}
          onKeyDown={(e) => {
            if (e.key === "Enter") onChange(draft.trim());
          }}
        />
      )}
    </div>
  );
}

function ApiKeyField({ profile, onCommit }: { profile: AiProfile; onCommit(key: string): void }) {
  const { t } = useI18n();
  const [draft, setDraft] = useState(profile.apiKey);
  useEffect(() => setDraft(profile.apiKey), [profile.apiKey, profile.id]);
  const label = profile.provider ? providerInfo(profile.provider).label : "";
  return (
    <MaskedField
      label={t("settings.ai.apiKey")}
      value={draft}
      onChange={setDraft}
      onCommit={(v) => v.trim() !== profile.apiKey && onCommit(v.trim())}
      placeholder={profile.provider ? t("settings.ai.apiKeyPlaceholder", { label }) : t("settings.ai.apiKeyNoProvider")}
      disabled={!profile.provider}
      showLabel={t("settings.ai.showKey")}
      hideLabel={t("settings.ai.hideKey")}
    />
  );
}

function ProviderLink({ provider }: { provider: ProviderId }) {
  const { t } = useI18n();
  const open = useOpenExternal();
  const url = providerKeyPage(provider);
  if (!url) return null;
  const label = providerInfo(provider).label;
  const text =
    provider === LOCAL_PROVIDER
      ? t("settings.ai.mlxDocs")
      : isCliProvider(provider)
        ? t("settings.ai.cliInstallDocs", { label })
        : t("settings.ai.issueKey", { label });
  return (
    <a className="orv-settings__link" href={url} onClick={(e) => (e.preventDefault(), open(url))}>
      {text}
    </a>
  );
}

function OntologySection({ root }: { root: string }) {
  const { t } = useI18n();
  const [ai, updateAi] = useAiSettings(root);
  const [ws, setWs] = useSettingsSlice(root, ontologyExclusions);
  const [folder, setFolder] = useState("");
  const excluded = ws.ontologyExcludeFolders;
  const candidate = normalizeRelativePath(folder);
  const canAdd = candidate != null && !excluded.includes(candidate);
  const effective = ai.profiles.find((p) => p.id === ai.ontologyProfileId) ?? selectedProfile(ai);
  const invalid = !effective.provider || isCliProvider(effective.provider);
  const add = () => {
    if (!canAdd) return;
    setWs({ ontologyExcludeFolders: [...excluded, candidate] });
    setFolder("");
  };
  return (
    <Section title={t("settings.ai.ontologyTitle")} hint={t("settings.ai.ontologyHint")}>
      <div className="orv-settings__field">
        <span className="orv-settings__label">{t("settings.ai.ontologyProfile")}</span>
        <select
          aria-label={t("settings.ai.ontologyProfile")}
          value={ai.ontologyProfileId ?? ""}
          onChange={(e) => updateAi((s) => selectOntologyProfile(s, e.target.value || null))}
        >
          <option value="">{t("settings.ai.ontologySameAsChat")}</option>
          {ai.profiles.map((p) => (
            <option key={p.id} value={p.id}>
              {`${profileName(p.name, t) || t("settings.ai.profileNoName")} — ${p.provider ? providerInfo(p.provider).label : t("settings.ai.ontologyProviderUnset")}`}
            </option>
          ))}
        </select>
      </div>
      {invalid && (
        <p className="orv-settings__warn">{t("settings.ai.ontologyInvalid", { name: profileName(effective.name, t) || t("settings.ai.profileNoName") })}</p>
      )}
      <Switch
        label={t("settings.ai.ontologyExcludeCode")}
        checked={ws.ontologyExcludeCode}
        onChange={(v) => setWs({ ontologyExcludeCode: v })}
      />
      <p className="orv-settings__hint">{t("settings.ai.ontologyExcludeCodeHint")}</p>
      <span className="orv-settings__label">{t("settings.ai.ontologyExcludeFolders")}</span>
      <p className="orv-settings__hint">{t("settings.ai.ontologyExcludeFoldersHint")}</p>
      <ul className="orv-settings__chips">
        {excluded.map((f) => (
          <li key={f} className="orv-settings__chip">
            <span>{f}</span>
            <button
              type="button"
              aria-label={t("settings.ai.ontologyExcludeFolderRemove", { name: f })}
              onClick={() => setWs({ ontologyExcludeFolders: excluded.filter((x) => x !== f) })}
            >
              ×
            </button>
          </li>
        ))}
      </ul>
      <span className="orv-settings__row">
        <input
          aria-label={t("settings.ai.ontologyExcludeFolders")}
          value={folder}
          placeholder={t("settings.ai.ontologyExcludeFolderPlaceholder")}
          onChange={(e) => setFolder(e.target.value)}
          onKeyDown={(e) => e.key === "Enter" && add()}
        />
        <button type="button" className="orv-settings__btn" disabled={!canAdd} onClick={add}>
          {t("common.add")}
        </button>
      </span>
    </Section>
  );
}

export function AiTab({ root, isDesktop, goTo }: TabProps) {
  const { t } = useI18n();
  const [ai, updateAi] = useAiSettings(root);
  const [mlx] = useMlxConfig();
  const profile = selectedProfile(ai);
  const provider = profile.provider;
  const endpoint = mlxEndpoint(mlx);

  // the local provider follows the local model settings
  useEffect(() => {
    if (provider !== LOCAL_PROVIDER) return;
    if (profile.model !== mlx.selectedModel || profile.localBaseUrl !== endpoint) {
      updateAi((s) => updateSelected(s, { model: mlx.selectedModel, localBaseUrl: endpoint }));
    }
  }, [provider, profile.model, profile.localBaseUrl, mlx.selectedModel, endpoint, updateAi]);

  const choose = (id: ProviderId) =>
    updateAi((s) => {
      const current = selectedProfile(s);
      if (id === LOCAL_PROVIDER) {
        const unnamed = !current.name.trim() || current.name === defaultProfileName(null) || current.name === defaultProfileName(current.provider);
        return updateSelected(s, { provider: id, model: mlx.selectedModel, localBaseUrl: endpoint, ...(unnamed ? { name: "mlx" } : {}) });
      }
      return updateSelected(s, { provider: id, model: "" });
    });

  return (
    <>
      <Section title={t("settings.ai.title")} hint={t("settings.ai.hint")}>
        <KeyringProblem isDesktop={isDesktop} />
        <ul className="orv-settings__chips" aria-label={t("settings.ai.title")}>
          {ai.profiles.map((p) => (
            <li key={p.id} className={p.id === ai.selectedId ? "orv-settings__chip orv-settings__chip--active" : "orv-settings__chip"}>
              <button type="button" aria-pressed={p.id === ai.selectedId} onClick={() => updateAi((s) => selectProfile(s, p.id))}>
                {profileName(p.name, t) || t("settings.ai.profileNoName")}
              </button>
              {ai.profiles.length > 1 && (
                <button
                  type="button"
                  aria-label={t("settings.ai.profileDelete", { name: profileName(p.name, t) || t("settings.ai.profileNoName") })}
                  title={t("settings.ai.profileDeleteTitle")}
                  onClick={() => updateAi((s) => removeProfile(s, p.id))}
                >
                  ×
                </button>
              )}
            </li>
          ))}
          <li>
            <button type="button" className="orv-settings__btn" onClick={() => updateAi((s) => addProfile(s, crypto.randomUUID()))}>
              + {t("settings.ai.profileAdd")}
            </button>
          </li>
        </ul>
        <label className="orv-settings__field">
          <span className="orv-settings__label">{t("settings.ai.profileName")}</span>
          <input
            value={profileName(profile.name, t)}
            placeholder={t("settings.ai.profileNamePlaceholder")}
            onChange={(e) => {
              const name = e.target.value;
              updateAi((s) => renameProfile(s, s.selectedId, name));
            }}
          />
        </label>
        <div className="orv-settings__providers" role="group" aria-label={t("settings.tab.ai")}>
          {PROVIDERS.map((p) => (
            <button
              key={p.id}
              type="button"
              aria-pressed={p.id === provider}
              className={p.id === provider ? "orv-settings__provider orv-settings__provider--active" : "orv-settings__provider"}
              onClick={() => choose(p.id)}
            >
              {p.id === LOCAL_PROVIDER ? t("settings.ai.provider.mlx") : p.label}
            </button>
          ))}
        </div>
        {provider === LOCAL_PROVIDER ? (
          <p className="orv-settings__hint">
            {t("settings.ai.mlxNoKey")} {t("settings.ai.mlxTabHintBefore")}{" "}
            <button type="button" className="orv-settings__linkbtn" onClick={() => goTo("local")}>
              {t("settings.ai.localLlm")}
            </button>
            {t("settings.ai.mlxTabHintAfter")}
            {mlx.selectedModel ? t("settings.ai.mlxCurrent", { model: mlx.selectedModel }) : t("settings.ai.mlxNone")}
          </p>
        ) : provider && isCliProvider(provider) ? (
          <>
            <p className="orv-settings__hint">
              {t("settings.ai.cliHint", { label: providerInfo(provider).label, bin: providerInfo(provider).cliBinary ?? "" })}
            </p>
            <ModelChoice
              provider={provider}
              model={profile.model}
              label={t("settings.ai.modelOptional")}
              onChange={(model) => updateAi((s) => updateSelected(s, { model }))}
            />
            <div className="orv-settings__field">
              <span className="orv-settings__label">{t("settings.ai.agentApprovalMode")}</span>
              <select
                aria-label={t("settings.ai.agentApprovalMode")}
                value={approvalModeOf(profile)}
                onChange={(e) => updateAi((s) => updateSelected(s, { agentApprovalMode: e.target.value as ApprovalMode }))}
              >
                {APPROVAL_MODES.map((m) => (
                  <option key={m} value={m}>
                    {t(`settings.ai.agentApprovalMode.${m}`)}
                  </option>
                ))}
              </select>
              <p className="orv-settings__hint">{t(`settings.ai.agentApprovalMode.${approvalModeOf(profile)}.hint`)}</p>
            </div>
          </>
        ) : (
          <>
            <ApiKeyField profile={profile} onCommit={(apiKey) => updateAi((s) => updateSelected(s, { apiKey }))} />
            {provider && (
              <ModelChoice
                provider={provider}
                model={profile.model}
                label={t("settings.ai.modelOptional")}
                onChange={(model) => updateAi((s) => updateSelected(s, { model }))}
              />
            )}
          </>
        )}
        {provider && <ProviderLink provider={provider} />}
      </Section>
      <OntologySection root={root} />
    </>
  );
}
