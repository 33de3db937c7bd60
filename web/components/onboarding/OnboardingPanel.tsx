"use client";

import { type ReactNode, useState } from "react";

import { useI18n } from "@/lib/i18n";
import type { CheckKey, CliAgents, CliProvider, OnboardingProgress, StepProgress } from "@/lib/onboarding";

import "./onboarding.css";

export interface OnboardingPanelProps {
  workspaceName: string;
  isDesktop: boolean;
  progress: OnboardingProgress;
  /** Every folder of the workspace, the main one included, and the joined ones alone. */
  folderCount: number;
  joinedCount: number;
  canAddFolder: boolean;
  /** Whether the workspace has a graph whose ontology can be analysed. */
  graphSupported: boolean;
  schemaRun: { running: boolean; done: number; total: number };
  ontologyReady: boolean;
  aiConfigured: boolean;
  providerLabel: string;
  providerIsCli: boolean;
  detected: CliAgents;
  aiAutoDefaulted: boolean;
  onAddFolder(): void;
  onOpenInfo(): void;
  /** The agent hub's sections; without them their links are not shown. */
  onOpenTeam?(): void;
  onOpenGoals?(): void;
  onRunSchema?(): void;
  onUseCli?(provider: CliProvider): void;
  onOpenAiSettings?(): void;
  onAddGoal(title: string): void;
  onClose(): void;
}

function Check() {
  return (
    <svg viewBox="0 0 16 16" width="14" height="14" fill="none" stroke="currentColor" strokeWidth="2" aria-hidden="true">
      <path d="M3.5 8.5l3 3 6-7" strokeLinecap="round" strokeLinejoin="round" />
    </svg>
  );
}

/** A check of a step: its label with a check mark when done; the action only while not done. */
function Item({ done, label, children }: { done: boolean | undefined; label: string; children?: ReactNode }) {
  return (
    <li className={`orv-onb-step__item${done ? " orv-onb-step__item--done" : ""}`} data-done={done ? "true" : "false"}>
      <span className="orv-onb-step__tick">{done ? <Check /> : null}</span>
      <span className="orv-onb-step__label">{label}</span>
      {!done && children}
    </li>
  );
}

function GoalField({ onAdd }: { onAdd(title: string): void }) {
  const { t } = useI18n();
  const [title, setTitle] = useState("");
  const add = () => {
    const trimmed = title.trim();
    if (!trimmed) return;
    onAdd(trimmed);
    setTitle("");
  };
  return (
    <div className="orv-onb-step__goal">
      <input
        className="orv-onb-step__input"
        value={title}
        placeholder={t("onboarding.step.goal.placeholder")}
        aria-label={t("onboarding.step.goal.placeholder")}
        onChange={(e) => setTitle(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter" && !e.nativeEvent.isComposing) {
            e.preventDefault();
            add();
          }
        }}
      />
      <button type="button" className="orv-onb__btn orv-onb__btn--primary" disabled={!title.trim()} onClick={add}>
        {t("onboarding.step.goal.add")}
      </button>
    </div>
  );
}

function StepBody({ step, props }: { step: StepProgress; props: OnboardingPanelProps }) {
  const { t } = useI18n();
  const check = (key: CheckKey) => step.checks[key];
  switch (step.id) {
    case "compose":
      return (
        <>
          <p className="orv-onb-step__desc">{t("onboarding.step.compose.desc")}</p>
          <ul className="orv-onb-step__items">
            <Item done={check("folders")} label={t("onboarding.step.compose.folders")}>
              {props.canAddFolder ? (
                <button type="button" className="orv-onb__btn" onClick={props.onAddFolder}>
                  {t("onboarding.step.compose.add")}
                </button>
              ) : (
                <span className="orv-onb-step__hint">{t("onboarding.step.compose.webHint")}</span>
              )}
            </Item>
            <Item done={check("info")} label={t("onboarding.step.compose.info")}>
              <button type="button" className="orv-onb__btn" onClick={props.onOpenInfo}>
                {t("onboarding.step.compose.infoOpen")}
              </button>
            </Item>
          </ul>
          <p className="orv-onb-step__count">{t("onboarding.step.compose.count", { count: props.folderCount, added: props.joinedCount })}</p>
        </>
      );
    case "organize": {
      const { running, done, total } = props.schemaRun;
      const schema = !props.isDesktop ? (
        <span className="orv-onb-step__hint">{t("onboarding.step.organize.desktopOnly")}</span>
      ) : !props.ontologyReady ? (
        <span className="orv-onb-step__hint">{t("onboarding.step.organize.needAi")}</span>
      ) : props.onRunSchema ? (
        <button type="button" className="orv-onb__btn" disabled={running} onClick={props.onRunSchema}>
          {running ? t("onboarding.step.organize.running", { done, total }) : t("onboarding.step.organize.schemaRun")}
        </button>
      ) : null;
      return (
        <>
          <p className="orv-onb-step__desc">{t("onboarding.step.organize.desc")}</p>
          <ul className="orv-onb-step__items">
            <Item done={check("team")} label={t("onboarding.step.organize.team")}>
              {props.onOpenTeam && (
                <button type="button" className="orv-onb__btn" onClick={props.onOpenTeam}>
                  {t("onboarding.step.organize.teamOpen")}
                </button>
              )}
            </Item>
            {(!props.isDesktop || props.graphSupported) && (
              <Item done={check("schema")} label={t("onboarding.step.organize.schema")}>
                {schema}
              </Item>
            )}
          </ul>
        </>
      );
    }
    case "ai": {
      const offered = (["claude", "codex"] as const).filter((c) => props.detected[c]);
      const showCli = props.isDesktop && !props.providerIsCli && props.onUseCli != null && offered.length > 0;
      return (
        <>
          <p className="orv-onb-step__desc">{t("onboarding.step.ai.desc")}</p>
          {props.aiConfigured && (
            <p className="orv-onb-step__note">
              {props.aiAutoDefaulted && props.providerIsCli
                ? t("onboarding.step.ai.autoSet", { provider: props.providerLabel })
                : t("onboarding.step.ai.current", { provider: props.providerLabel })}
            </p>
          )}
          {(showCli || props.onOpenAiSettings) && (
            <div className="orv-onb-step__actions">
              {showCli &&
                offered.map((cli, i) => (
                  <button
                    key={cli}
                    type="button"
                    className={`orv-onb__btn${i === 0 ? " orv-onb__btn--primary" : ""}`}
                    onClick={() => props.onUseCli?.(cli === "claude" ? "claude-cli" : "codex-cli")}
                  >
                    {t(cli === "claude" ? "onboarding.step.ai.useClaude" : "onboarding.step.ai.useCodex")}
                  </button>
                ))}
              {props.onOpenAiSettings && (
                <button type="button" className="orv-onb__btn" onClick={props.onOpenAiSettings}>
                  {t("onboarding.step.ai.open")}
                </button>
              )}
            </div>
          )}
          {!props.aiConfigured && <p className="orv-onb-step__hint">{t("onboarding.step.ai.none")}</p>}
        </>
      );
    }
    case "goal":
      return (
        <>
          <p className="orv-onb-step__desc">{t("onboarding.step.goal.desc")}</p>
          <GoalField onAdd={props.onAddGoal} />
          {props.onOpenGoals && (
            <button type="button" className="orv-onb__link" onClick={props.onOpenGoals}>
              {t("onboarding.step.goal.open")}
            </button>
          )}
        </>
      );
  }
}

/** The getting-started panel: progress, the four steps in order, and what each still needs. */
export function OnboardingPanel(props: OnboardingPanelProps) {
  const { t } = useI18n();
  const { progress } = props;
  return (
    <section className="orv-onboarding" role="dialog" aria-label={t("onboarding.title")}>
      <header className="orv-onboarding__header">
        <div>
          <h2 className="orv-onboarding__title">{t("onboarding.title")}</h2>
          <p className="orv-onboarding__subtitle">{t("onboarding.subtitle", { workspace: props.workspaceName })}</p>
          <p className="orv-onboarding__progress">{t("onboarding.progress", { done: progress.completed, total: progress.total })}</p>
        </div>
        <button
          type="button"
          className="orv-onboarding__close"
          aria-label={t("onboarding.close")}
          title={t("onboarding.close")}
          onClick={props.onClose}
        >
          ×
        </button>
      </header>
      <div className="orv-onboarding__body">
        {progress.finished && (
          <div className="orv-onboarding__done">
            <h3>{t("onboarding.done.title")}</h3>
            <p>{t("onboarding.done.desc")}</p>
            <button type="button" className="orv-onb__btn orv-onb__btn--primary" onClick={props.onClose}>
              {t("onboarding.finish")}
            </button>
          </div>
        )}
        <ol className="orv-onboarding__steps">
          {progress.steps.map((step, i) => (
            <li
              key={step.id}
              data-step={step.id}
              className={`orv-onb-step${step.done ? " orv-onb-step--done" : ""}${step.current ? " orv-onb-step--current" : ""}`}
            >
              <div className="orv-onb-step__head">
                <span className="orv-onb-step__marker">{step.done ? <Check /> : i + 1}</span>
                <span className="orv-onb-step__title">{t(`onboarding.step.${step.id}.title`)}</span>
                {(step.current || step.done) && (
                  <span className="orv-onb-step__badge">{t(step.done ? "onboarding.badge.done" : "onboarding.badge.current")}</span>
                )}
              </div>
              {!step.done && (
                <div className="orv-onb-step__body">
                  <StepBody step={step} props={props} />
                </div>
              )}
            </li>
          ))}
        </ol>
      </div>
      <footer className="orv-onboarding__footer">
        <button type="button" className="orv-onb__btn" onClick={props.onClose}>
          {t("onboarding.later")}
        </button>
      </footer>
    </section>
  );
}
