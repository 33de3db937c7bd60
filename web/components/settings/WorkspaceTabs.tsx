"use client";

// The automation, interface, language and developer tabs.
import { useEffect, useState } from "react";

import { LANGUAGES, useI18n, useLang } from "@/lib/i18n";
import {
  DEFAULT_LINK_DIGEST_FOLDER,
  PERSONA_MAX,
  TERMINAL_THEMES,
  TREE_FONT,
  TREE_SPACING,
  advisorSettings,
  agentSettings,
  codeTaskSettings,
  linkDigestSettings,
  mindmapSettings,
  normalizeFolderName,
  reviewSettings,
  todoSettings,
  useDevMode,
  useSettingsSlice,
  useSystemStats,
  useTerminalTheme,
  useTreeFont,
  useTreeSpacing,
  type SettingsSlice,
} from "@/lib/settings";
import {
  activityEntries,
  arrangedRail,
  railEntryShown,
  readRailOrder,
  readRailVisibility,
  saveRailOrder,
  saveRailVisibility,
  subscribeRailSettings,
  useRegistry,
} from "@/lib/workspace";

import { HtmlHint, Section, Switch } from "./parts";
import type { TabProps } from "@/lib/settings";

/** A slice's values with its setter, and a switch over one of its keys. */
function useSwitches<S extends object, E extends object>(root: string, slice: SettingsSlice<S, E>) {
  const [eff, set] = useSettingsSlice(root, slice);
  const sw = (name: keyof E & keyof S & string, label: string, disabled?: boolean) => (
    <Switch key={name} label={label} checked={eff[name] === true} disabled={disabled} onChange={(v) => set({ [name]: v } as Partial<S>)} />
  );
  return { eff, set, sw };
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
  const agent = useSwitches(root, agentSettings);
  const advisor = useSwitches(root, advisorSettings);
  const review = useSwitches(root, reviewSettings);
  const mindmap = useSwitches(root, mindmapSettings);
  const todo = useSwitches(root, todoSettings);
  const links = useSwitches(root, linkDigestSettings);
  const code = useSwitches(root, codeTaskSettings);
  const [digest, setDigest] = useState(links.eff.linkDigestFolder);
  useEffect(() => setDigest(links.eff.linkDigestFolder), [links.eff.linkDigestFolder]);
  const [codeFolder, setCodeFolder] = useState(code.eff.codeTaskFolder ?? "");
  useEffect(() => setCodeFolder(code.eff.codeTaskFolder ?? ""), [code.eff.codeTaskFolder]);
  const saveDigest = () => {
    const name = normalizeFolderName(digest) ?? DEFAULT_LINK_DIGEST_FOLDER;
    setDigest(name);
    links.set({ linkDigestFolder: name });
  };
  return (
    <>
      <Section title={t("settings.automation.title")} hint={t("settings.automation.hint")} />
      <Section title={t("settings.automation.agentTitle")}>
        {agent.sw("masterAgentEnabled", t("settings.master.toggle"))}
        <Persona value={agent.eff.masterAgentPersona ?? ""} onSave={(v) => agent.set({ masterAgentPersona: v })} />
        {agent.sw("masterMemoryEnabled", t("settings.master.memoryToggle"))}
        {agent.sw("masterMemoryCompactContext", t("settings.master.compactToggle"), !agent.eff.masterMemoryEnabled)}
        <p className="orv-settings__hint">{t("settings.master.memoryHint")}</p>
        {agent.sw("agentTaskPipelineEnabled", t("settings.agentTasks.toggle"))}
        {agent.sw("agentTaskAutoRun", t("settings.agentTasks.autoRun"), !agent.eff.agentTaskPipelineEnabled)}
        <HtmlHint html={t("settings.agentTasks.hint")} />
      </Section>
      <Section title={t("settings.advisor.title")} hint={<HtmlHint inline html={t("settings.advisor.hint")} />}>
        {advisor.sw("changeAdvisorEnabled", t("settings.advisor.toggle"))}
        {advisor.sw("changeAdvisorWebSearch", t("settings.advisor.webSearch"), !advisor.eff.changeAdvisorEnabled)}
        {advisor.sw("changeAdvisorInlineComments", t("settings.advisor.inlineComments"), !advisor.eff.changeAdvisorEnabled)}
        {advisor.sw("commentAutoAnswer", t("settings.commentAnswer.toggle"))}
        <HtmlHint html={t("settings.commentAnswer.hint")} />
      </Section>
      <Section title={t("settings.capability.title")} hint={<HtmlHint inline html={t("settings.capability.hint")} />}>
        {agent.sw("capabilityAutoRun", t("settings.capability.toggle"))}
      </Section>
      <Section title={t("settings.trend.title")} hint={<HtmlHint inline html={t("settings.trend.hint")} />}>
        {agent.sw("workTrendEnabled", t("settings.trend.toggle"))}
        <label className="orv-settings__field">
          <span className="orv-settings__label">{t("settings.trend.hour")}</span>
          <select value={agent.eff.workTrendHour} disabled={!agent.eff.workTrendEnabled} onChange={(e) => agent.set({ workTrendHour: Number(e.target.value) })}>
            {Array.from({ length: 24 }, (_, hour) => (
              <option key={hour} value={hour}>
                {t("settings.trend.hourOption", { hour })}
              </option>
            ))}
          </select>
        </label>
      </Section>
      <Section title={t("settings.review.title")} hint={<HtmlHint inline html={t("settings.review.hint")} />}>
        {review.sw("reviewMindmapOnChange", t("settings.review.mindmapOnChange"))}
        {review.sw("reviewPeriodic", t("settings.review.periodic"))}
        {review.sw("reviewWebSearch", t("settings.review.webSearch"))}
        {review.sw("reviewAutoInstances", t("settings.review.autoInstances"))}
      </Section>
      <Section title={t("settings.mindmapAutolink.title")} hint={t("settings.mindmapAutolink.hint")}>
        {mindmap.sw("mindmapAutoLinkEnabled", t("settings.mindmapAutolink.toggle"))}
      </Section>
      <Section title={t("settings.reminderResearch.title")} hint={t("settings.reminderResearch.hint")}>
        {todo.sw("reminderResearchEnabled", t("settings.reminderResearch.toggle"))}
      </Section>
      <Section title={t("settings.links.title")}>
        <HtmlHint html={t("settings.links.hint")} />
        {links.sw("linkDigestEnabled", t("settings.links.enable"))}
        {links.sw("linkDigestAnalyze", t("settings.links.analyze"), !links.eff.linkDigestEnabled)}
        <label className="orv-settings__field">
          <span className="orv-settings__label">{t("settings.links.folderName")}</span>
          <input
            value={digest}
            disabled={!links.eff.linkDigestEnabled}
            onChange={(e) => setDigest(e.target.value)}
            onBlur={saveDigest}
            onKeyDown={(e) => e.key === "Enter" && saveDigest()}
          />
        </label>
      </Section>
      <Section title={t("settings.codeAutomation.title")}>
        {code.sw("autoCreatePrOnTaskDone", t("settings.autopr.toggle"))}
        <HtmlHint html={t("settings.autopr.hint")} />
        <label className="orv-settings__field">
          <span className="orv-settings__label">{t("settings.codeFolder.label")}</span>
          <input
            value={codeFolder}
            placeholder={t("settings.codeFolder.placeholder")}
            onChange={(e) => setCodeFolder(e.target.value)}
            onBlur={() => code.set({ codeTaskFolder: codeFolder })}
            onKeyDown={(e) => e.key === "Enter" && code.set({ codeTaskFolder: codeFolder })}
          />
          <span className="orv-settings__hint">
            <HtmlHint inline html={t("settings.codeFolder.hint")} />
          </span>
        </label>
      </Section>
    </>
  );
}

/** The registered rail entries in the user's order, the stored order and visibility. */
function useRail() {
  const entries = useRegistry(activityEntries);
  const [state, setState] = useState(() => [readRailOrder(), readRailVisibility()] as const);
  useEffect(() => subscribeRailSettings(() => setState([readRailOrder(), readRailVisibility()])), []);
  const [stored, visibility] = state;
  return { rail: arrangedRail(entries, stored), stored, visibility };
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
  const { rail, stored, visibility } = useRail();
  const [spacing, setSpacing] = useTreeSpacing();
  const [font, setFont] = useTreeFont();
  const [theme, setTheme] = useTerminalTheme();
  const [stats, setStats] = useSystemStats();
  const move = (i: number, by: -1 | 1) => {
    const next = rail.map((e) => e.id);
    [next[i], next[i + by]] = [next[i + by], next[i]];
    // the places of entries this build does not show stay stored after the shown ones
    saveRailOrder([...next, ...stored.filter((id) => !next.includes(id))]);
  };
  const intervals = INTERVALS.includes(stats.intervalSec) ? INTERVALS : [stats.intervalSec, ...INTERVALS];
  return (
    <>
      <Section title={t("settings.interface.railTitle")} hint={t("settings.interface.railHint")}>
        <ul className="orv-settings__list">
          {rail.map((entry, i) => {
            const label = t(entry.railLabelKey ?? entry.labelKey);
            const hideable = entry.alwaysShown !== true;
            return (
              <li key={entry.id} className="orv-settings__rail">
                <Switch
                  label={label}
                  checked={railEntryShown(entry, visibility)}
                  disabled={!hideable}
                  title={hideable ? undefined : t("settings.interface.alwaysShown")}
                  onChange={(v) => hideable && saveRailVisibility({ [entry.id]: v })}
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
                  disabled={i === rail.length - 1}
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
