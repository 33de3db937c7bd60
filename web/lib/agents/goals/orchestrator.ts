// The master agent carrying goals out: planning a goal (into a draft for review, or straight
// into tasks), running its tasks in order through the task runner, summarising and verifying
// the result, resuming an interrupted run, the effects of the user's answers, the background
// loop's pass and the desktop's start-up. What lies outside the hub (settings, notes, the task
// runs' logs, notices) comes through the host. The flags of this window keep the loop, the
// screens and the answers from planning or running one goal twice at once.
import type { ModelCallSettings } from "@/lib/ai";

import { logActivity } from "../activity";
import {
  type Decision,
  addDecisions,
  answerDecision,
  answeredForGoal,
  clearDecisions,
  dismissDecision,
  pendingPlanning,
  readDecisions,
  removeDecision,
} from "../decisions";
import { type Goal, addGoal, readGoals, setGoalStatus, updateGoal } from "../goals";
import { ontologyContextText, ontologyKeywords } from "../master/ontology";
import type { HubModel } from "../master/prompts";
import type { ProfileInfo } from "../master/recommend";
import type { TaskRunner } from "../runner";
import { finishRun, recordRun, startRun as startAiRun } from "../runLog";
import { type AgentTask, type NewTask, addProposedTasks, readTasks, setTaskStatus } from "../tasks";
import { isMaster, readTeam, teamReady } from "../team";
import { addWorkflow } from "../workflows";
import {
  completeTask,
  dispatchTask,
  failTask,
  finalizeRun,
  isFinalizable,
  isResumable,
  type OrchestrationRun,
  orchestrationStore,
  pendingIds,
  retryRun,
  setRunStatus,
  startRun,
} from "../tasks/orchestration";
import { type PlanDraft, draftOf, readDraft, setDraft, setDraftBusy, clearDrafts } from "./draft";
import {
  type Plan,
  type PlanInput,
  type PromptCall,
  type QA,
  firstLineTitle,
  goalTitle,
  planGoal,
  summarizeGoal,
  summaryNotePath,
  verifyGoal,
} from "./prompts";
import { goalState, wantsPlanning } from "./state";

export const LOOP_INTERVAL_MS = 240_000;
export const LOOP_AFTER_CHANGE_MS = 2_000;
export const LOOP_PLAN_GAP_MS = 1_800_000;
export const BATCH = 3;
export const MAX_REPLANS = 5;
export const MAX_RESUMES = 3;
export const NO_ORDER = 1_000_000_000;
export const INTERRUPTED = "Interrupted by an app restart — reset to 할 일.";
const HELD_PHASES = ["merge-ready", "merged", "cleaning"];
const MASTER = { agentId: "master", agentName: "마스터" } as const;

/** The window event a notice goes out as: detail {root, key, params}. */
export const GOAL_NOTICE = "orvane:goal-notice";
export interface GoalNotice {
  root: string;
  key: string;
  params?: Record<string, string | number>;
}

// dictionary keys of the notices
export const GOAL_NOTICES = {
  saved: "goalrun.noAi",
  teamFirst: "goalrun.teamFirst",
  cliOnly: "goalrun.cliOnly",
  applied: "workspace.goalPlan.applied",
  decisions: "workspace.goalRun.decisions",
  running: "workspace.goalRun.running",
  planned: "workspace.goalRun.done",
  verified: "workspace.goalVerify.done",
  gaps: "workspace.goalVerify.gaps",
  replanning: "workspace.decision.resumed",
  resuming: "workspace.resume.goal",
} as const;

export interface GoalProfile {
  settings: ModelCallSettings;
  cli: boolean;
}

export interface GoalHost {
  now(): number;
  isDesktop(): boolean;
  /** The workspace's AI profile when it is usable (a CLI one counts wherever it is set). */
  profile(root: string): GoalProfile | null;
  /** Whether any AI profile has a provider set. */
  configured(root: string): boolean;
  profiles(root: string): ProfileInfo[];
  /** Whether the task's own, its agent's or the workspace's profile is a CLI profile that runs here. */
  canRun(root: string, task: AgentTask): boolean;
  workspaceName(root: string): string;
  noteTitles(root: string): Promise<string[]>;
  writeNote(root: string, relPath: string, text: string): Promise<void>;
  /** The phase of the task's last run, when it has one. */
  phase(root: string, taskId: string): string | undefined;
  /** Finishes the task's run log as failed with `text` (nothing without a log). */
  failTaskLog(root: string, taskId: string, text: string): void;
  notify(root: string, key: string, params?: Record<string, string | number>): void;
  openAiSettings(root: string): void;
  recommendTeam(root: string): void;
  runner(): TaskRunner | null;
  /** Whether the agent task pipeline is switched on (the loop acts only then). */
  loopEnabled(root: string): boolean;
  /** The workspace open in this window. */
  openRoot(): string;
  model: HubModel;
}

export interface GoalHub {
  createGoal(root: string, description: string): Promise<string | null>;
  refineDraft(root: string, feedback: string): Promise<void>;
  applyDraft(root: string, draft?: PlanDraft): number;
  discardDraft(root: string): void;
  runGoal(root: string, goalId: string, trigger?: "user" | "loop"): Promise<void>;
  runInOrder(root: string, goalId: string, tasks: readonly AgentTask[]): Promise<void>;
  finalize(root: string, goalId: string): Promise<void>;
  resume(root: string, goalId: string): Promise<void>;
  runPending(root: string, goalId: string): Promise<void>;
  stop(root: string, goalId: string): void;
  answer(root: string, decisionId: string, answer: string): Decision | null;
  dismiss(root: string, decisionId: string): Decision | null;
  remove(root: string, decisionId: string): boolean;
  clear(root: string): boolean;
  /** One pass of the background loop; answers what it started (null for nothing). */
  loopPass(root: string): string | null;
  startUp(root: string): void;
  /** Whether the goal is being planned or run in this window. */
  busy(goalId: string): "planning" | "running" | null;
  subscribe(listener: () => void): () => void;
  /** Forgets the window's flags (another workspace opened). */
  reset(): void;
}

/** A task about to be made, as the runner's checks see it. */
const asTask = (t: NewTask): AgentTask => ({
  id: "",
  title: t.title,
  detail: t.detail ?? "",
  status: "todo",
  tags: [],
  ...(t.agentId ? { agentId: t.agentId } : {}),
  ...(t.agentName ? { agentName: t.agentName } : {}),
  ...(t.aiProfileId ? { aiProfileId: t.aiProfileId } : {}),
  createdAt: "",
  updatedAt: 0,
});

const byOrder = (a: AgentTask, b: AgentTask) => (a.order ?? NO_ORDER) - (b.order ?? NO_ORDER);

export function createGoalHub(host: GoalHost): GoalHub {
  const planning = new Set<string>();
  const running = new Set<string>();
  const stopped = new Set<string>();
  const resumed = new Set<string>();
  const finalizing = new Set<string>();
  const replans = new Map<string, number>();
  const loopPlanned = new Map<string, number>();
  const seenRoots = new Set<string>();
  const listeners = new Set<() => void>();
  const changed = () => [...listeners].forEach((l) => l());
  const flag = (set: Set<string>, id: string, on: boolean) => {
    if (on) set.add(id);
    else set.delete(id);
    changed();
  };

  const goalOf = (root: string, id: string) => readGoals(root).find((g) => g.id === id);
  const call = (root: string, p: GoalProfile | null): PromptCall => ({ root, settings: p?.settings ?? null, model: host.model });
  /** A profile the master's prompts can use here. */
  const usable = (root: string) => {
    const p = host.profile(root);
    return p && (!p.cli || host.isDesktop()) ? p : null;
  };

  async function planInput(root: string, goal: Pick<Goal, "id" | "title" | "detail">, extra: Partial<PlanInput> = {}): Promise<PlanInput> {
    const team = readTeam(root).filter((m) => !isMaster(m) && !m.proposedByAgent);
    const noteTitles = await host.noteTitles(root).catch(() => []);
    const ontology = await ontologyContextText(root, { terms: ontologyKeywords([goal.title, goal.detail]), kindHint: "task" });
    return {
      title: goal.title,
      detail: goal.detail,
      workspace: host.workspaceName(root),
      answered: answeredForGoal(readDecisions(root), goal.id),
      team: team.map((m) => ({ name: m.name, ...(m.title ? { title: m.title } : {}), role: m.role, ...(m.aiProfileId ? { aiProfileId: m.aiProfileId } : {}) })),
      profiles: host.profiles(root),
      existingTasks: readTasks(root).map((t) => t.title),
      noteTitles: noteTitles.slice(0, 40),
      ontology,
      ...extra,
    };
  }

  // -------------------------------------------------------------------------------------------
  // creating tasks from a plan

  /**
   * The planned tasks as proposed tasks of the goal (each with its workflow and agent); those
   * `doing` picks are made "doing". Synchronous: a caller stores their run before it awaits.
   */
  function createTasks(root: string, goal: Goal, planned: Plan["tasks"], doing: (t: NewTask) => boolean): AgentTask[] {
    const team = readTeam(root);
    const now = host.now();
    const inputs: NewTask[] = [];
    for (const t of planned) {
      const title = t.title.trim();
      if (!title) continue;
      const wanted = t.agentName.trim().toLowerCase();
      const member = wanted ? team.find((m) => m.id.toLowerCase() === wanted || m.name.trim().toLowerCase() === wanted) : undefined;
      let workflowId: string | undefined;
      if (t.workflowDiagram.trim()) {
        workflowId = addWorkflow(root, { name: t.workflowName.trim() || title, description: `목표: ${goal.title}`, diagram: t.workflowDiagram }, new Date(now))?.id;
      }
      const input: NewTask = {
        title,
        detail: t.detail.trim(),
        tags: t.tags,
        goalId: goal.id,
        order: t.order,
        ...(t.aiProfileId ? { aiProfileId: t.aiProfileId } : {}),
        ...(member ? { agentId: member.id, agentName: member.name } : t.agentName.trim() ? { agentName: t.agentName.trim() } : {}),
        ...(workflowId ? { workflowId } : {}),
      };
      inputs.push({ ...input, status: doing(input) ? "doing" : "todo" });
    }
    return inputs.length ? addProposedTasks(root, inputs, new Date(now)) : [];
  }

  // -------------------------------------------------------------------------------------------
  // the draft

  async function createGoal(root: string, description: string): Promise<string | null> {
    const text = description.trim();
    if (!root || !text) return null;
    const profile = usable(root);
    setDraftBusy(root, true);
    try {
      const title = (profile ? await goalTitle(call(root, profile), host.workspaceName(root), text) : "") || firstLineTitle(text);
      const id = addGoal(root, title, text, new Date(host.now()), { status: "active" });
      if (!id) return null;
      if (!profile) {
        if (!host.configured(root)) host.notify(root, GOAL_NOTICES.saved);
        return id;
      }
      const goal = goalOf(root, id)!;
      flag(planning, id, true);
      try {
        const plan = await planGoal(call(root, profile), await planInput(root, goal));
        if (host.openRoot() === root) setDraft(root, draftOf(goal, plan));
      } finally {
        flag(planning, id, false);
      }
      return id;
    } finally {
      setDraftBusy(root, false);
    }
  }

  async function refineDraft(root: string, feedback: string): Promise<void> {
    const draft = readDraft(root);
    const profile = usable(root);
    if (!draft || !profile) return;
    setDraftBusy(root, true);
    try {
      const goal = { id: draft.goalId, title: draft.goalTitle, detail: draft.goalDetail };
      const answered: QA[] = [
        ...answeredForGoal(readDecisions(root), goal.id),
        ...draft.questions.filter((q) => q.answer.trim()).map((q) => ({ question: q.question, answer: q.answer.trim() })),
      ];
      const input = await planInput(root, goal, {
        answered,
        currentPlan: draft.tasks.filter((t) => t.title.trim()).map((t) => ({ title: t.title, detail: t.detail, agentName: t.agentName, order: t.order })),
        feedback,
      });
      const plan = await planGoal(call(root, profile), input);
      if (host.openRoot() === root && readDraft(root)?.goalId === draft.goalId) setDraft(root, draftOf(goal, plan));
    } finally {
      setDraftBusy(root, false);
    }
  }

  function applyDraft(root: string, given?: PlanDraft): number {
    const draft = given ?? readDraft(root);
    if (!draft) return 0;
    let goal = goalOf(root, draft.goalId);
    if (!goal) return 0;
    const now = host.now();
    const answered = draft.questions.filter((q) => q.answer.trim());
    const newTitle = draft.goalTitle.trim();
    if ((newTitle && newTitle !== goal.title) || answered.length) {
      const qa = answered.flatMap((q) => [`- Q: ${q.question}`, `  A: ${q.answer.trim()}`]);
      const detail = answered.length ? [goal.detail, "", "[확인된 사항]", ...qa].join("\n") : goal.detail;
      updateGoal(root, goal.id, { title: newTitle || goal.title, detail }, now);
      goal = goalOf(root, draft.goalId)!;
    }
    const made = createTasks(root, goal, draft.tasks, () => false);
    logActivity(root, { ...MASTER, kind: "goal-plan", title: `목표 계획 적용: ${goal.title}`, detail: `태스크 ${made.length}`, goalId: goal.id });
    recordRun(root, { kind: "goal-plan", status: "ok", trigger: "user", title: `목표 계획 적용: ${goal.title}`, ...MASTER, goalId: goal.id, counts: { tasks: made.length } });
    if (!given || readDraft(root)?.goalId === draft.goalId) setDraft(root, null);
    host.notify(root, GOAL_NOTICES.applied, { tasks: made.length });
    return made.length;
  }

  const discardDraft = (root: string) => setDraft(root, null);

  // -------------------------------------------------------------------------------------------
  // running a goal

  async function runGoal(root: string, goalId: string, trigger: "user" | "loop" = "user"): Promise<void> {
    const goal = goalOf(root, goalId);
    if (!goal || goal.status !== "active") return;
    const profile = host.profile(root);
    if (!profile) {
      host.openAiSettings(root);
      return;
    }
    if (profile.cli && !host.isDesktop()) {
      host.notify(root, GOAL_NOTICES.cliOnly);
      return;
    }
    const team = readTeam(root);
    if (!teamReady(team)) {
      host.notify(root, GOAL_NOTICES.teamFirst);
      if (!team.some((m) => !isMaster(m) && m.proposedByAgent)) host.recommendTeam(root);
      return;
    }
    if (planning.has(goalId) || running.has(goalId)) return;
    if (trigger === "user") stopped.delete(goalId);
    flag(planning, goalId, true);
    const aiRun = startAiRun(root, {
      kind: "goal-plan",
      trigger: "interval",
      engine: profile.cli ? "cli" : "llm",
      title: `목표 계획: ${goal.title}`,
      ...MASTER,
      goalId,
    });
    try {
      const plan = await planGoal(call(root, profile), await planInput(root, goal));
      if (stopped.has(goalId)) {
        finishRun(root, aiRun, { status: "skip", detail: "취소됨" });
        return;
      }
      if (plan.questions.length) {
        const made = addDecisions(
          root,
          plan.questions.map((q) => ({ question: q.question, kind: q.kind, choices: q.choices, goalId, report: false })),
          new Date(host.now()),
        );
        logActivity(root, { ...MASTER, kind: "goal-plan", title: `목표 검토: ${goal.title}`, detail: `확인 필요 ${made.length}건`, goalId });
        finishRun(root, aiRun, { status: "ok", counts: { questions: made.length } });
        host.notify(root, GOAL_NOTICES.decisions, { questions: made.length });
        return;
      }
      // the tasks and their run are stored together, with nothing awaited in between: a stop
      // between the two would leave "doing" tasks that no run resumes
      const created = createTasks(root, goal, plan.tasks, (t) => host.canRun(root, asTask(t)));
      const doing = created.filter((t) => t.status === "doing").sort(byOrder);
      if (doing.length) orchestrationStore(root).upsert(startRun(goalId, doing.map((t) => t.id), host.now()));
      logActivity(root, { ...MASTER, kind: "goal-plan", title: `목표 실행: ${goal.title}`, detail: `태스크 ${created.length}`, goalId });
      finishRun(root, aiRun, { status: "ok", counts: { tasks: created.length } });
      flag(planning, goalId, false);
      if (!doing.length) {
        host.notify(root, GOAL_NOTICES.planned, { tasks: created.length });
        return;
      }
      host.notify(root, GOAL_NOTICES.running, { running: doing.length });
      await runTracked(root, goalId, doing);
    } catch (e) {
      finishRun(root, aiRun, { status: "error", error: (e instanceof Error ? e.message : String(e)).slice(0, 200) });
    } finally {
      if (planning.has(goalId)) flag(planning, goalId, false);
    }
  }

  /** Runs the tasks in order as the goal's run, then finalises unless the goal was stopped. */
  async function runTracked(root: string, goalId: string, tasks: readonly AgentTask[]): Promise<void> {
    flag(running, goalId, true);
    try {
      await runInOrder(root, goalId, tasks);
    } finally {
      flag(running, goalId, false);
    }
    if (!stopped.has(goalId)) await finalize(root, goalId);
  }

  async function runInOrder(root: string, goalId: string, tasks: readonly AgentTask[]): Promise<void> {
    const runner = host.runner();
    if (!runner) return;
    const groups = new Map<number, AgentTask[]>();
    for (const t of tasks) {
      const k = t.order ?? NO_ORDER;
      groups.set(k, [...(groups.get(k) ?? []), t]);
    }
    for (const order of [...groups.keys()].sort((a, b) => a - b)) {
      const group = groups.get(order)!;
      for (let i = 0; i < group.length; i += BATCH) {
        if (stopped.has(goalId)) return;
        await Promise.all(group.slice(i, i + BATCH).map((t) => runOne(root, goalId, runner, t)));
      }
    }
  }

  async function runOne(root: string, goalId: string, runner: TaskRunner, task: AgentTask): Promise<void> {
    try {
      await runner.run(root, task);
    } catch {
      // refused before it started: the task leaves the run's queue as failed
      const store = orchestrationStore(root);
      const run = store.forGoal(goalId);
      if (run?.queue.includes(task.id)) store.upsert(failTask(run, task.id, host.now()));
    }
  }

  // -------------------------------------------------------------------------------------------
  // finalising

  async function finalize(root: string, goalId: string): Promise<void> {
    const profile = usable(root);
    if (!profile || stopped.has(goalId) || finalizing.has(goalId)) return;
    const store = orchestrationStore(root);
    if (!isFinalizable(store.forGoal(goalId))) return;
    finalizing.add(goalId);
    try {
      const goal = goalOf(root, goalId);
      if (goal && goal.status === "active") await summarizeAndVerify(root, goal, profile);
    } finally {
      const run = store.forGoal(goalId);
      if (run) store.upsert(finalizeRun(run, host.now()));
      finalizing.delete(goalId);
    }
  }

  async function summarizeAndVerify(root: string, goal: Goal, profile: GoalProfile): Promise<void> {
    const tasks = readTasks(root).filter((t) => t.goalId === goal.id);
    const report = {
      title: goal.title,
      detail: goal.detail,
      workspace: host.workspaceName(root),
      tasks: tasks.map((t) => ({ status: t.status, title: t.title, agent: t.agentName ?? "", detail: t.detail })),
    };
    const c = call(root, profile);
    const summary = await summarizeGoal(c, report);
    let link: string | undefined;
    if (summary) {
      const path = summaryNotePath(goal.title);
      try {
        await host.writeNote(root, path, `${summary}\n`);
        link = path;
      } catch {
        link = undefined;
      }
    }
    const done = tasks.filter((t) => t.status === "done").length;
    const total = tasks.length;
    const title = `목표 취합: ${goal.title}`;
    logActivity(root, { ...MASTER, kind: "goal-plan", title, detail: `완료 태스크 ${done}/${total}`, goalId: goal.id, ...(link ? { href: link, resultDocs: [link] } : {}) });
    recordRun(root, { kind: "goal-plan", status: "ok", trigger: "interval", title, ...MASTER, goalId: goal.id, counts: { done, total }, ...(link ? { href: link } : {}) });

    const verdict = await verifyGoal(c, report, summary);
    if (verdict.achieved) {
      setGoalStatus(root, goal.id, "done", host.now());
      logActivity(root, { ...MASTER, kind: "goal-plan", title: `목표 검증 완료: ${goal.title}`, detail: verdict.summary || "달성 확인", goalId: goal.id, ...(link ? { href: link } : {}) });
      recordRun(root, { kind: "goal-plan", status: "ok", trigger: "interval", title: `목표 검증 완료: ${goal.title}`, ...MASTER, goalId: goal.id, ...(link ? { href: link } : {}) });
      host.notify(root, GOAL_NOTICES.verified, { goal: goal.title });
      return;
    }
    const q = verdict.question;
    const detail = verdict.gaps.length ? ["남은 항목:", ...verdict.gaps.map((g) => `- ${g}`)].join("\n") : verdict.summary || verdict.failure || "";
    addDecisions(
      root,
      [{ question: q?.question || `목표 미달: ${goal.title} — 다음 단계는?`, detail, kind: q?.kind ?? "free", choices: q?.choices ?? [], goalId: goal.id, report: false }],
      new Date(host.now()),
    );
    const why = verdict.summary || verdict.gaps.join(", ") || verdict.failure || "추가 작업 필요";
    logActivity(root, { ...MASTER, kind: "goal-plan", title: `목표 검증: 미달 — ${goal.title}`, detail: why, goalId: goal.id });
    recordRun(root, { kind: "goal-plan", status: "ok", trigger: "interval", title: `목표 검증: 미달 — ${goal.title}`, ...MASTER, goalId: goal.id, counts: { gaps: verdict.gaps.length } });
    host.notify(root, GOAL_NOTICES.gaps, { goal: goal.title });
  }

  // -------------------------------------------------------------------------------------------
  // resuming, pending tasks, stopping

  /** Every pending task of the run waits for its pull request: the watcher completes them. */
  const waitsForMerge = (root: string, run: OrchestrationRun) => pendingIds(run).every((id) => HELD_PHASES.includes(host.phase(root, id) ?? ""));

  async function resume(root: string, goalId: string): Promise<void> {
    const store = orchestrationStore(root);
    const run = store.forGoal(goalId);
    if (!run || !isResumable(run) || running.has(goalId)) return;
    const now = host.now();
    if (run.attempt >= MAX_RESUMES) {
      store.upsert(setRunStatus(run, "failed", now));
      return;
    }
    if (waitsForMerge(root, run)) return;
    const pending = pendingIds(run);
    const held = pending.filter((id) => HELD_PHASES.includes(host.phase(root, id) ?? ""));
    const tasks = readTasks(root);
    let next = retryRun(run, now);
    for (const id of held) next = dispatchTask(next, id, now);
    for (const id of pending) {
      if (held.includes(id)) continue;
      const t = tasks.find((x) => x.id === id);
      if (!t || t.status === "done") next = completeTask(next, id, now);
    }
    store.upsert(next);
    resumed.add(goalId);
    if (!isResumable(next)) return;
    const goal = goalOf(root, goalId);
    host.notify(root, GOAL_NOTICES.resuming, { goal: goal?.title ?? "" });
    const toRun = pendingIds(next)
      .filter((id) => !held.includes(id))
      .map((id) => tasks.find((t) => t.id === id))
      .filter((t): t is AgentTask => t != null && t.status !== "done" && host.canRun(root, t))
      .sort(byOrder);
    await runTracked(root, goalId, toRun);
  }

  async function runPending(root: string, goalId: string): Promise<void> {
    const store = orchestrationStore(root);
    if (store.forGoal(goalId)?.status === "running" || running.has(goalId)) return;
    const todo = runnableTodo(root, goalId);
    if (!todo.length) return;
    store.upsert(startRun(goalId, todo.map((t) => t.id), host.now()));
    host.notify(root, GOAL_NOTICES.running, { running: todo.length });
    await runTracked(root, goalId, todo);
  }

  const runnableTodo = (root: string, goalId: string) =>
    readTasks(root)
      .filter((t) => t.goalId === goalId && t.status === "todo" && host.canRun(root, t))
      .sort(byOrder);

  function stop(root: string, goalId: string): void {
    stopped.add(goalId);
    planning.delete(goalId);
    running.delete(goalId);
    const store = orchestrationStore(root);
    const run = store.forGoal(goalId);
    const now = host.now();
    if (run?.status === "running") store.upsert(finalizeRun(setRunStatus(run, "failed", now), now));
    changed();
  }

  // -------------------------------------------------------------------------------------------
  // the answers' effects

  function continueGoal(root: string, d: Decision | null): void {
    if (!d?.goalId || d.taskId) return;
    const goal = goalOf(root, d.goalId);
    if (!goal || goal.status !== "active") return;
    const decisions = readDecisions(root);
    const run = orchestrationStore(root).forGoal(goal.id);
    const state = goalState(goal, readTasks(root), decisions, run);
    if (state === "resume-run") {
      void resume(root, goal.id);
      return;
    }
    if (state === "awaiting-decisions") return;
    const allResolved = decisions.filter((x) => x.goalId === goal.id && !x.report).every((x) => x.status !== "pending");
    if (!wantsPlanning(state) && !(run?.finalizedAt != null && allResolved)) return;
    const count = replans.get(goal.id) ?? 0;
    if (count >= MAX_REPLANS) return;
    replans.set(goal.id, count + 1);
    host.notify(root, GOAL_NOTICES.replanning, { goal: goal.title });
    stopped.delete(goal.id);
    void runGoal(root, goal.id, "user");
  }

  function answer(root: string, id: string, text: string): Decision | null {
    const d = answerDecision(root, id, text, host.now());
    continueGoal(root, d);
    return d;
  }

  function dismiss(root: string, id: string): Decision | null {
    const d = dismissDecision(root, id, host.now());
    continueGoal(root, d);
    return d;
  }

  const archive = (root: string, goalId: string) => {
    stop(root, goalId);
    setGoalStatus(root, goalId, "archived", host.now());
  };

  function remove(root: string, id: string): boolean {
    const before = readDecisions(root);
    const d = before.find((x) => x.id === id);
    if (!removeDecision(root, id)) return false;
    if (d?.goalId && !d.taskId && d.status === "pending" && pendingPlanning(readDecisions(root), d.goalId).length === 0) archive(root, d.goalId);
    return true;
  }

  function clear(root: string): boolean {
    const waiting = new Set(readDecisions(root).filter((d) => d.goalId && !d.taskId && d.status === "pending").map((d) => d.goalId!));
    if (!clearDecisions(root)) return false;
    for (const goalId of waiting) archive(root, goalId);
    return true;
  }

  // -------------------------------------------------------------------------------------------
  // the loop and the start-up

  function loopPass(root: string): string | null {
    if (!host.loopEnabled(root) || !usable(root)) return null;
    const tasks = readTasks(root);
    const decisions = readDecisions(root);
    const store = orchestrationStore(root);
    const now = host.now();
    for (const goal of readGoals(root)) {
      if (goal.status !== "active" || planning.has(goal.id) || running.has(goal.id) || stopped.has(goal.id)) continue;
      if (readDraft(root)?.goalId === goal.id) continue;
      const run = store.forGoal(goal.id);
      if (isFinalizable(run ?? null)) {
        void finalize(root, goal.id);
        return `finalize:${goal.id}`;
      }
      const state = goalState(goal, tasks, decisions, run);
      if (state === "resume-run" && run && !waitsForMerge(root, run)) {
        void resume(root, goal.id);
        return `resume:${goal.id}`;
      }
      if (run?.status !== "running" && runnableTodo(root, goal.id).length) {
        void runPending(root, goal.id);
        return `pending:${goal.id}`;
      }
      if (wantsPlanning(state)) {
        const last = loopPlanned.get(goal.id);
        if (last != null && now - last < LOOP_PLAN_GAP_MS) continue;
        loopPlanned.set(goal.id, now);
        void runGoal(root, goal.id, "loop");
        return `plan:${goal.id}`;
      }
    }
    return null;
  }

  function startUp(root: string): void {
    if (!host.isDesktop()) return;
    const store = orchestrationStore(root);
    if (!seenRoots.has(root)) {
      seenRoots.add(root);
      const active = host.runner()?.running() ?? new Set<string>();
      for (const t of readTasks(root)) {
        if (t.status !== "doing" || active.has(t.id)) continue;
        const run = t.goalId ? store.forGoal(t.goalId) : null;
        if (t.goalId && (!run || run.status === "running")) continue;
        setTaskStatus(root, t.id, "todo", host.now());
        host.failTaskLog(root, t.id, INTERRUPTED);
      }
    }
    for (const run of store.runs()) {
      if (resumed.has(run.goalId)) continue;
      if (isFinalizable(run ?? null)) {
        resumed.add(run.goalId);
        void finalize(root, run.goalId);
      } else if (isResumable(run)) {
        resumed.add(run.goalId);
        void resume(root, run.goalId);
      }
    }
  }

  return {
    createGoal,
    refineDraft,
    applyDraft,
    discardDraft,
    runGoal,
    runInOrder,
    finalize,
    resume,
    runPending,
    stop,
    answer,
    dismiss,
    remove,
    clear,
    loopPass,
    startUp,
    busy: (id) => (planning.has(id) ? "planning" : running.has(id) ? "running" : null),
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    reset() {
      for (const s of [planning, running, stopped, resumed, finalizing, seenRoots]) s.clear();
      replans.clear();
      loopPlanned.clear();
      clearDrafts();
      changed();
    },
  };
}
