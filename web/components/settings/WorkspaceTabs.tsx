"use client";

// The automation, attachments, interface, language and developer tabs.
import { useEffect, useState } from "react";

import { LANGUAGES, useI18n, useLang } from "@/lib/i18n";
import {
  DEFAULT_LINK_DIGEST_FOLDER,
  PERSONA_MAX,
  TERMINAL_THEMES,
  TREE_FONT,
  TREE_SPACING,
  effectiveWorkspaceSettings,
  normalizeFolderName,
  useDevMode,
  useSystemStats,
  useTerminalTheme,
  useTreeFont,
  useTreeSpacing,
  useWorkspaceSettings,
  type SwitchName,
} from "@/lib/settings";
import {
  HIDEABLE_RAIL_KEYS,
  type RailKey,
  readRailOrder,
  readRailVisibility,
  saveRailOrder,
  saveRailVisibility,
  subscribeRailSettings,
} from "@/lib/workspace";

import { HtmlHint, Section, Switch } from "./parts";
import type { TabProps } from "./SettingsModal";

function useSwitches(root: string) {
  const [ws, setWs] = useWorkspaceSettings(root);
  const eff = effectiveWorkspaceSettings(ws);
  const sw = (name: SwitchName, label: string, disabled?: boolean) => (
    <Switch key={name} label={label} checked={eff[name]} disabled={disabled} onChange={(v) => setWs({ [name]: v })} />
  );
  return { ws, eff, setWs, sw };
}

function Persona({ value, onSave }: { value: string; onSave(v: string): void }) {
  const { t } = useI18n();
  const [draft, setDraft] = useState(value);
  useEffect(() => setDraft(value), [value]);
  return (
    <label className="orv-settings__field">
      <span className="orv-settings__label">{t("settings.master.persona")}</span>
      <textarea
        value={draft}
        maxLength={PERSONA_MAX}
        rows={3}
        placeholder={t("settings.master.personaPlaceholder")}
        onChange={(e) => setDraft(e.target.value)}
        onBlur={() => onSave(draft)}
      />
      <span className="orv-settings__hint">{t("settings.master.personaHint", { count: draft.length, max: PERSONA_MAX })}</span>
    </label>
  );
}

export function AutomationTab({ root }: TabProps) {
  const { t } = useI18n();
  const { eff, setWs, sw } = useSwitches(root);
  const [digest, setDigest] = useState(eff.linkDigestFolder);
  useEffect(() => setDigest(eff.linkDigestFolder), [eff.linkDigestFolder]);
  const [codeFolder, setCodeFolder] = useState(eff.codeTaskFolder ?? "");
  useEffect(() => setCodeFolder(eff.codeTaskFolder ?? ""), [eff.codeTaskFolder]);
  const saveDigest = () => {
    const name = normalizeFolderName(digest) ?? DEFAULT_LINK_DIGEST_FOLDER;
    setDigest(name);
    setWs({ linkDigestFolder: name });
  };
  return (
    <>
      <Section title={t("settings.automation.title")} hint={t("settings.automation.hint")} />
      <Section title={t("settings.automation.agentTitle")}>
        {sw("masterAgentEnabled", t("settings.master.toggle"))}
        <Persona value={eff.masterAgentPersona ?? ""} onSave={(v) => setWs({ masterAgentPersona: v })} />
        {sw("masterMemoryEnabled", t("settings.master.memoryToggle"))}
        {sw("masterMemoryCompactContext", t("settings.master.compactToggle"), !eff.masterMemoryEnabled)}
        <p className="orv-settings__hint">{t("settings.master.memoryHint")}</p>
        {sw("agentTaskPipelineEnabled", t("settings.agentTasks.toggle"))}
        {sw("agentTaskAutoRun", t("settings.agentTasks.autoRun"), !eff.agentTaskPipelineEnabled)}
        <HtmlHint html={t("settings.agentTasks.hint")} />
      </Section>
      <Section title={t("settings.advisor.title")} hint={<HtmlHint inline html={t("settings.advisor.hint")} />}>
        {sw("changeAdvisorEnabled", t("settings.advisor.toggle"))}
        {sw("changeAdvisorWebSearch", t("settings.advisor.webSearch"), !eff.changeAdvisorEnabled)}
        {sw("changeAdvisorInlineComments", t("settings.advisor.inlineComments"), !eff.changeAdvisorEnabled)}
        {sw("commentAutoAnswer", t("settings.commentAnswer.toggle"))}
        <HtmlHint html={t("settings.commentAnswer.hint")} />
      </Section>
      <Section title={t("settings.capability.title")} hint={<HtmlHint inline html={t("settings.capability.hint")} />}>
        {sw("capabilityAutoRun", t("settings.capability.toggle"))}
      </Section>
      <Section title={t("settings.trend.title")} hint={<HtmlHint inline html={t("settings.trend.hint")} />}>
        {sw("workTrendEnabled", t("settings.trend.toggle"))}
        <label className="orv-settings__field">
          <span className="orv-settings__label">{t("settings.trend.hour")}</span>
          <select value={eff.workTrendHour} disabled={!eff.workTrendEnabled} onChange={(e) => setWs({ workTrendHour: Number(e.target.value) })}>
            {Array.from({ length: 24 }, (_, hour) => (
              <option key={hour} value={hour}>
                {t("settings.trend.hourOption", { hour })}
              </option>
            ))}
          </select>
        </label>
      </Section>
      <Section title={t("settings.review.title")} hint={<HtmlHint inline html={t("settings.review.hint")} />}>
        {sw("reviewMindmapOnChange", t("settings.review.mindmapOnChange"))}
        {sw("reviewPeriodic", t("settings.review.periodic"))}
        {sw("reviewWebSearch", t("settings.review.webSearch"))}
        {sw("reviewAutoInstances", t("settings.review.autoInstances"))}
      </Section>
      <Section title={t("settings.mindmapAutolink.title")} hint={t("settings.mindmapAutolink.hint")}>
        {sw("mindmapAutoLinkEnabled", t("settings.mindmapAutolink.toggle"))}
      </Section>
      <Section title={t("settings.reminderResearch.title")} hint={t("settings.reminderResearch.hint")}>
        {sw("reminderResearchEnabled", t("settings.reminderResearch.toggle"))}
      </Section>
      <Section title={t("settings.links.title")}>
        <HtmlHint html={t("settings.links.hint")} />
        {sw("linkDigestEnabled", t("settings.links.enable"))}
        {sw("linkDigestAnalyze", t("settings.links.analyze"), !eff.linkDigestEnabled)}
        <label className="orv-settings__field">
          <span className="orv-settings__label">{t("settings.links.folderName")}</span>
          <input
            value={digest}
            disabled={!eff.linkDigestEnabled}
            onChange={(e) => setDigest(e.target.value)}
            onBlur={saveDigest}
            onKeyDown={(e) => e.key === "Enter" && saveDigest()}
          />
        </label>
      </Section>
      <Section title={t("settings.codeAutomation.title")}>
        {sw("autoCreatePrOnTaskDone", t("settings.autopr.toggle"))}
        <HtmlHint html={t("settings.autopr.hint")} />
        <label className="orv-settings__field">
          <span className="orv-settings__label">{t("settings.codeFolder.label")}</span>
          <input
            value={codeFolder}
            placeholder={t("settings.codeFolder.placeholder")}
            onChange={(e) => setCodeFolder(e.target.value)}
            onBlur={() => setWs({ codeTaskFolder: codeFolder })}
            onKeyDown={(e) => e.key === "Enter" && setWs({ codeTaskFolder: codeFolder })}
          />
          <span className="orv-settings__hint">
            <HtmlHint inline html={t("settings.codeFolder.hint")} />
          </span>
        </label>
      </Section>
    </>
  );
}

export function AttachmentsTab({ root }: TabProps) {
  const { t } = useI18n();
  const [ws, setWs] = useWorkspaceSettings(root);
  const eff = effectiveWorkspaceSettings(ws);
  const [name, setName] = useState("");
  const candidate = normalizeFolderName(name);
  const canAdd = candidate != null && !eff.attachmentFolders.includes(candidate);
  const add = () => {
    if (!canAdd) return;
    setWs({ attachmentFolders: [...eff.attachmentFolders, candidate] });
    setName("");
  };
  return (
    <Section title={t("settings.attachments.title")}>
      <HtmlHint html={t("settings.attachments.hint")} />
      <ul className="orv-settings__chips">
        {eff.attachmentFolders.map((f) => (
          <li key={f} className={f === eff.defaultAttachmentFolder ? "orv-settings__chip orv-settings__chip--active" : "orv-settings__chip"}>
            <button
              type="button"
              title={t("settings.attachments.setDefault")}
              onClick={() => setWs({ attachmentFolders: eff.attachmentFolders, defaultAttachmentFolder: f })}
            >
              {f === eff.defaultAttachmentFolder ? `★ ${f}` : f}
            </button>
            {eff.attachmentFolders.length > 1 && (
              <button
                type="button"
                aria-label={t("settings.attachments.deleteFolder", { name: f })}
                onClick={() => setWs({ attachmentFolders: eff.attachmentFolders.filter((x) => x !== f) })}
              >
                ×
              </button>
            )}
          </li>
        ))}
      </ul>
      <span className="orv-settings__row">
        <input
          aria-label={t("settings.attachments.add")}
          value={name}
          placeholder={t("settings.attachments.addPlaceholder")}
          onChange={(e) => setName(e.target.value)}
          onKeyDown={(e) => e.key === "Enter" && add()}
        />
        <button type="button" className="orv-settings__btn" disabled={!canAdd} onClick={add}>
          {t("settings.attachments.add")}
        </button>
      </span>
    </Section>
  );
}

function useRail(): [RailKey[], ReturnType<typeof readRailVisibility>] {
  const [state, setState] = useState(() => [readRailOrder(), readRailVisibility()] as const);
  useEffect(() => subscribeRailSettings(() => setState([readRailOrder(), readRailVisibility()])), []);
  return [state[0], state[1]];
}

function Slider({
  label,
  aria,
  value,
  range,
  onChange,
}: {
  label: string;
  aria: string;
  value: number;
  range: { min: number; max: number; fallback: number };
  onChange(v: number): void;
}) {
  const { t } = useI18n();
  return (
    <div className="orv-settings__field">
      <span className="orv-settings__label">{label}</span>
      <span className="orv-settings__row">
        <input
          type="range"
          aria-label={aria}
          min={range.min}
          max={range.max}
          step={1}
          value={value}
          onChange={(e) => onChange(Number(e.target.value))}
        />
        <output>{value}px</output>
        <button type="button" className="orv-settings__btn" disabled={value === range.fallback} onClick={() => onChange(range.fallback)}>
          {t("common.default")}
        </button>
      </span>
    </div>
  );
}

const INTERVALS = [2, 3, 5, 10];

export function InterfaceTab(_: TabProps) {
  const { t } = useI18n();
  const [order, visibility] = useRail();
  const [spacing, setSpacing] = useTreeSpacing();
  const [font, setFont] = useTreeFont();
  const [theme, setTheme] = useTerminalTheme();
  const [stats, setStats] = useSystemStats();
  const hideable = (k: RailKey): k is (typeof HIDEABLE_RAIL_KEYS)[number] => (HIDEABLE_RAIL_KEYS as readonly string[]).includes(k);
  const move = (i: number, by: -1 | 1) => {
    const next = [...order];
    [next[i], next[i + by]] = [next[i + by], next[i]];
    saveRailOrder(next);
  };
  const intervals = INTERVALS.includes(stats.intervalSec) ? INTERVALS : [stats.intervalSec, ...INTERVALS];
  return (
    <>
      <Section title={t("settings.interface.railTitle")} hint={t("settings.interface.railHint")}>
        <ul className="orv-settings__list">
          {order.map((k, i) => {
            const label = t(`settings.rail.${k}`);
            return (
              <li key={k} className="orv-settings__rail">
                <Switch
                  label={label}
                  checked={hideable(k) ? visibility[k] : true}
                  disabled={!hideable(k)}
                  title={hideable(k) ? undefined : t("settings.interface.alwaysShown")}
                  onChange={(v) => hideable(k) && saveRailVisibility({ ...visibility, [k]: v })}
                />
                <button
                  type="button"
                  className="orv-settings__btn"
                  disabled={i === 0}
                  aria-label={t("settings.interface.moveUp", { label })}
                  onClick={() => move(i, -1)}
                >
                  {t("settings.interface.up")}
                </button>
                <button
                  type="button"
                  className="orv-settings__btn"
                  disabled={i === order.length - 1}
                  aria-label={t("settings.interface.moveDown", { label })}
                  onClick={() => move(i, 1)}
                >
                  {t("settings.interface.down")}
                </button>
              </li>
            );
          })}
        </ul>
      </Section>
      <Section title={t("settings.interface.treeTitle")} hint={t("settings.interface.treeHint")}>
        <Slider
          label={t("settings.interface.itemSpacing")}
          aria={t("settings.interface.itemSpacingAria")}
          value={spacing}
          range={TREE_SPACING}
          onChange={setSpacing}
        />
        <Slider
          label={t("settings.interface.fontSize")}
          aria={t("settings.interface.fontSizeAria")}
          value={font}
          range={TREE_FONT}
          onChange={setFont}
        />
      </Section>
      <Section title={t("settings.terminal.title")} hint={t("settings.terminal.hint")}>
        <div className="orv-settings__row" role="group" aria-label={t("settings.terminal.title")}>
          {TERMINAL_THEMES.map((th) => (
            <button key={th} type="button" className="orv-settings__btn" aria-pressed={theme === th} onClick={() => setTheme(th)}>
              {t(`settings.terminal.theme${th[0].toUpperCase()}${th.slice(1)}`)}
            </button>
          ))}
        </div>
      </Section>
      <Section title={t("settings.sysstats.title")} hint={t("settings.sysstats.hint")}>
        <Switch label={t("settings.sysstats.memory")} checked={stats.showMemory} onChange={(v) => setStats({ ...stats, showMemory: v })} />
        <Switch label={t("settings.sysstats.gpu")} checked={stats.showGpu} onChange={(v) => setStats({ ...stats, showGpu: v })} />
        <label className="orv-settings__field">
          <span className="orv-settings__label">{t("settings.sysstats.interval")}</span>
          <select value={stats.intervalSec} onChange={(e) => setStats({ ...stats, intervalSec: Number(e.target.value) })}>
            {intervals.map((s) => (
              <option key={s} value={s}>
                {t("settings.sysstats.intervalOpt", { s })}
              </option>
            ))}
          </select>
        </label>
      </Section>
    </>
  );
}

export function LanguageTab(_: TabProps) {
  const { t } = useI18n();
  const { lang, setLang } = useLang();
  return (
    <Section title={t("settings.language.title")} hint={t("settings.language.hint")}>
      <div className="orv-settings__row" role="group" aria-label={t("settings.language.title")}>
        {LANGUAGES.map((l) => (
          <button key={l.code} type="button" className="orv-settings__btn" aria-pressed={lang === l.code} onClick={() => setLang(l.code)}>
            {l.label}
          </button>
        ))}
      </div>
    </Section>
  );
}

export function DevTab(_: TabProps) {
  const { t } = useI18n();
  const [dev, setDev] = useDevMode();
  return (
    <Section title={t("settings.dev.title")} hint={<HtmlHint inline html={t("settings.dev.hint")} />}>
      <Switch label={t("settings.dev.toggle")} checked={dev} onChange={setDev} />
    </Section>
  );
}
