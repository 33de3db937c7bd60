"use client";
// The agent hub: the navigation, the stage bar, the notice line, the open section and, on the
// right, the AI chat working in the hub's context.
import { type ComponentType, useEffect, useMemo, useState } from "react";

import {
  useActivities,
  useAiRuns,
  useDecisions,
  useGoals,
  useHubChat,
  useHubInbox,
  useLinkDigest,
  usePendingSuggestions,
  resultDocumentIndex,
  useSchedules,
  useSkills,
  useTaskRunner,
  useTasks,
  useTeam,
  useWorkflows,
} from "@/lib/agents";
import { useI18n } from "@/lib/i18n";

import { HubNav } from "./HubNav";
import { type SectionId, chatShown, closeHub, setChatShown, setNotice, showSection, useHubState } from "./hubState";
import { StageBar, type StageCounts } from "./StageBar";
import { type HubData, sectionSummary } from "./summary";
import { AdvisingSection } from "./sections/AdvisingSection";
import { DashboardSection } from "./sections/DashboardSection";
import { GoalsSection } from "./sections/GoalsSection";
import { LinkDigestSection } from "./sections/LinkDigestSection";
import { LogSection } from "./sections/LogSection";
import { OrgSection } from "./sections/OrgSection";
import { TasksSection } from "./sections/TasksSection";
import { WorkflowsSection } from "./workflows/WorkflowsSection";
import { SkillsSection } from "./skills/SkillsSection";
import { ScheduledSection } from "./scheduled/ScheduledSection";
import { DocsSection } from "./docs/DocsSection";

export interface SectionProps {
  root: string;
  isDesktop: boolean;
}

/** The sections with a view; the navigation leaves the others out. */
export const SECTION_VIEWS: Partial<Record<SectionId, ComponentType<SectionProps>>> = {
  advising: AdvisingSection,
  goal: GoalsSection,
  task: TasksSection,
  workflow: WorkflowsSection,
  skill: SkillsSection,
  scheduled: ScheduledSection,
  docs: DocsSection,
  org: OrgSection,
  log: LogSection,
  dashboard: DashboardSection,
  links: LinkDigestSection,
};
const AVAILABLE: ReadonlySet<SectionId> = new Set(Object.keys(SECTION_VIEWS) as SectionId[]);

function useWindowWidth(): number {
  const [width, setWidth] = useState(() => (typeof window === "undefined" ? 0 : window.innerWidth));
  useEffect(() => {
    const onResize = () => setWidth(window.innerWidth);
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, []);
  return width;
}

/** Everything the stage bar and the chat summary read. */
function useHubData(root: string): HubData & { enabledSkills: number } {
  const { goals } = useGoals(root);
  const tasks = useTasks(root);
  const { displayTeam } = useTeam(root);
  const { decisions } = useDecisions(root);
  const { runs } = useAiRuns(root);
  const activities = useActivities(root);
  const workflows = useWorkflows(root);
  const skills = useSkills(root);
  const { running } = useTaskRunner();
  const schedules = useSchedules(root);
  const docs = useMemo(() => resultDocumentIndex({ activities, runs, tasks, goals }), [activities, runs, tasks, goals]);
  const { links } = useLinkDigest(root);
  return {
    workflows,
    skills,
    schedules,
    docs,
    goals,
    tasks,
    team: displayTeam,
    decisions,
    runs,
    activityCount: activities.length,
    workflowCount: workflows.length,
    skillCount: skills.length,
    enabledSkills: skills.filter((s) => s.enabled).length,
    advice: [],
    running,
    links,
  };
}

export function AgentHub({ root, isDesktop }: SectionProps) {
  const { t } = useI18n();
  const state = useHubState();
  const width = useWindowWidth();
  const Chat = useHubChat();
  const inbox = useHubInbox();
  const adviceCount = usePendingSuggestions(root);
  const data = useHubData(root);
  const section = AVAILABLE.has(state.section) ? state.section : "advising";
  const Section = SECTION_VIEWS[section]!;
  const chat = chatShown(state, width);

  const counts: StageCounts = {
    advice: adviceCount,
    goal: data.goals.length,
    task: data.tasks.length,
    workflow: data.workflowCount,
    skill: data.enabledSkills,
    agent: data.team.filter((m) => m.kind !== "master" && m.id !== "master" && !m.proposedByAgent).length,
    result: data.runs.length || data.activityCount,
  };
  const label = t(`agentscreen.section.${section}`);
  const summary = useMemo(() => sectionSummary(section, data), [section, data]);
  const context = useMemo(() => ({ section, summary, label }), [section, summary, label]);

  return (
    <div className={`orv-hub${chat ? " orv-hub--chat" : ""}`} role="region" aria-label={t("agentscreen.brand")} data-open-section={section} data-inbox={inbox ? "yes" : "no"}>
      <HubNav
        section={section}
        available={AVAILABLE}
        adviceCount={adviceCount}
        chatShown={chat}
        onSection={showSection}
        onToggleChat={() => setChatShown(!chat)}
        onClose={closeHub}
      />
      <main className="orv-hub__main">
        <StageBar counts={counts} available={AVAILABLE} onSection={showSection} />
        {state.notice && (
          <div className="orv-hub__notice" role="status">
            <span>{state.notice}</span>
            <button type="button" aria-label={t("agentscreen.notice.close")} onClick={() => setNotice(null)}>
              ×
            </button>
          </div>
        )}
        <div className="orv-hub__section">
          <Section root={root} isDesktop={isDesktop} />
        </div>
      </main>
      {chat && (
        <aside className="orv-hub__chat" aria-label={t("statusbar.aiChat.label")}>
          {Chat && <Chat root={root} agentContext={context} />}
        </aside>
      )}
    </div>
  );
}
