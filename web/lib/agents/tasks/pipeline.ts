// One background run of a hub task by a CLI coding agent: plan, choose the folder (the workspace,
// the project, or the task's own worktree for a goal's code task), run the agent with the
// profile's approval mode, and afterwards commit, open or update the pull request and have the
// master review it, or record the result. What lies outside the hub (settings, folders, git, the
// run logs) comes through the host; everything else is the hub's own records.
import type { CliAgentEvent, ModelCallSettings } from "@/lib/ai";

import { logActivity } from "../activity";
import { addDecisions } from "../decisions";
import { readGoals } from "../goals";
import { askHub, dataBlock, DATA_RULE, readObjectOrNull, type HubModel } from "../master/prompts";
import { masterMemoryText } from "../master/memory";
import { ontologyContextText, ontologyKeywords } from "../master/ontology";
import { finishRun, startRun as startAiRun } from "../runLog";
import { readSkills } from "../skills";
import { type AgentTask, readTasks, updateTask } from "../tasks";
import { MASTER_ID, readTeam, type TeamMember } from "../team";
import { readWorkflows, stepOutline } from "../workflows";
import { completeTask, dispatchTask, failTask, orchestrationStore, startRun as startOrchestration } from "./orchestration";
import { askPermission, denyTaskPermissions } from "./permissions";
import {
  asksUser,
  commitMessage,
  DESKTOP_CLI_ONLY,
  folderEvent,
  type FolderCandidate,
  MASTER_NAME,
  MASTER_ROLE,
  pickCodeFolder,
  PLAN_SYSTEM,
  planEvent,
  planPrompt,
  prBody,
  prNumberOf,
  QUESTIONS_SYSTEM,
  readFollowUps,
  readPlan,
  readReview,
  readToolEvent,
  REVIEW_SYSTEM,
  reviewFailureText,
  reviewPrompt,
  RUN_TEXTS,
  type RunCase,
  taskPrompt,
  verificationCommands,
  workKindOf,
  workspaceRelative,
} from "./rules";

// ---------------------------------------------------------------------------------------------
// the host

export type ExecutionPhase =
  | "provisioning"
  | "running"
  | "pr-creating"
  | "reviewing"
  | "changes-requested"
  | "merge-ready"
  | "merged"
  | "cleaning"
  | "complete"
  | "failed";

export interface Execution {
  phase: ExecutionPhase;
  repoRoot: string;
  worktreePath?: string;
  branch?: string;
  sessionId?: string;
  prNumber?: number;
  prUrl?: string;
  reviewSummary?: string;
  reviewAttempts?: number;
  error?: string;
  updatedAt: number;
}

export interface RunLogView {
  taskId: string;
  taskTitle: string;
  status: "running" | "done" | "failed";
  execution?: Execution;
}

/** The run logs of one root, shared with the views that show them. */
export interface RunLogPort {
  logs(): Record<string, RunLogView>;
  startLog(taskId: string, meta: { taskTitle: string; provider?: "claude" | "codex"; agentName?: string; taskDetail?: string }): void;
  appendEvent(taskId: string, event: { type: "assistant" | "tool" | "error" | "status"; text: string; detail?: string }): void;
  updateExecution(taskId: string, patch: Partial<Execution> & Pick<Execution, "phase" | "repoRoot">): void;
  finishLog(taskId: string, status: "running" | "done" | "failed", text?: string): void;
}

export interface OpResult {
  ok: boolean;
  output: string;
}

export interface TaskGit {
  prepare(repoRoot: string, task: { id: string; title: string }, execution?: Execution | null): Promise<{ worktreePath: string; branch: string }>;
  status(folder: string): Promise<{ staged: string[]; unstaged: string[]; conflicted: string[] }>;
  stage(folder: string, paths: string[]): Promise<OpResult>;
  commit(folder: string, message: string): Promise<OpResult>;
  push(folder: string): Promise<OpResult>;
  prList(folder: string): Promise<Array<{ number: number; headBranch: string; url: string }>>;
  createPr(folder: string, title: string, body: string): Promise<OpResult>;
  prContext(folder: string): Promise<{ baseBranch: string; commits: string[]; diffStat: string; diff: string }>;
  prState(folder: string, number: number): Promise<{ state: string; url: string }>;
  cleanup(execution: Execution): Promise<void>;
}

export interface TaskProfile {
  id: string;
  /** The profile's name as the user knows it. */
  label: string;
  approval: "full-auto" | "ask" | "safe";
  settings: ModelCallSettings & { provider: string };
}

export interface TaskOptions {
  codeTaskFolder?: string;
  autoCreatePrOnTaskDone: boolean;
  masterMemoryEnabled: boolean;
  masterMemoryCompactContext: boolean;
  masterPersona?: string;
}

export interface TaskHost {
  isDesktop(): boolean;
  now(): number;
  /** The task's profile: its own, else its agent's, else the workspace's; null for none. */
  profile(root: string, task: AgentTask, member: TeamMember | null): TaskProfile | null;
  options(root: string): TaskOptions;
  /** The workspace's folders, main first, with the marker and lock files each holds. */
  folders(root: string): Promise<FolderCandidate[]>;
  /** The marker and lock files of a folder and its package.json scripts. */
  folderInfo(folder: string): Promise<{ files: ReadonlySet<string>; scripts: Record<string, unknown> | null }>;
  noteTitles(root: string): Promise<string[]>;
  git: TaskGit;
  logs(root: string): RunLogPort;
  model: HubModel;
}

// ---------------------------------------------------------------------------------------------
// eligibility

const providerOf = (p: TaskProfile) => (p.settings.provider === "codex-cli" ? "codex" : "claude");
const isCli = (p: TaskProfile | null): p is TaskProfile => p != null && (p.settings.provider === "claude-cli" || p.settings.provider === "codex-cli");
const HELD: readonly ExecutionPhase[] = ["merge-ready", "merged", "cleaning", "complete"];

export const ALREADY_RUNNING = "This task is already running.";
export const AWAITING_MERGE = "This task's pull request is waiting for its merge.";

export function memberOf(root: string, task: AgentTask): TeamMember | null {
  const team = readTeam(root);
  return team.find((m) => m.id === task.agentId) ?? (task.agentName ? team.find((m) => m.name === task.agentName) : undefined) ?? null;
}

// ---------------------------------------------------------------------------------------------
// the runner

interface RunContext {
  root: string;
  task: AgentTask;
  logs: RunLogPort;
  aiRun: string;
  agentName: string;
  agentId: string;
}

export interface TaskPipeline {
  running(): ReadonlySet<string>;
  subscribe(listener: () => void): () => void;
  refusal(root: string, task: AgentTask): string | null;
  run(root: string, task: AgentTask): Promise<void>;
  /** One pass of the pull-request watcher over a root's logs. */
  watch(root: string): Promise<void>;
}

export function createTaskPipeline(host: TaskHost): TaskPipeline {
  let running: ReadonlySet<string> = new Set();
  const listeners = new Set<() => void>();
  const checking = new Set<string>();
  const setRunning = (id: string, on: boolean) => {
    const next = new Set(running);
    if (on) next.add(id);
    else next.delete(id);
    running = next;
    for (const l of [...listeners]) l();
  };

  function refusal(root: string, task: AgentTask): string | null {
    if (!host.isDesktop() || !isCli(host.profile(root, task, memberOf(root, task)))) return DESKTOP_CLI_ONLY;
    if (running.has(task.id)) return ALREADY_RUNNING;
    const phase = host.logs(root).logs()[task.id]?.execution?.phase;
    if (phase && HELD.includes(phase)) return AWAITING_MERGE;
    return null;
  }

  // the goal's run: started with this task when none runs, then changed by `op`
  function goalRun(root: string, task: AgentTask, op: "dispatch" | "complete" | "fail") {
    if (!task.goalId) return;
    const store = orchestrationStore(root);
    const now = host.now();
    let run = store.forGoal(task.goalId);
    if (op === "dispatch") {
      if (!run || run.status !== "running") run = startOrchestration(task.goalId, [task.id], now);
      store.upsert(dispatchTask(run, task.id, now));
    } else if (run) store.upsert(op === "complete" ? completeTask(run, task.id, now) : failTask(run, task.id, now));
  }

  function fail(ctx: RunContext, message: string) {
    denyTaskPermissions(ctx.task.id);
    logActivity(ctx.root, {
      agentId: ctx.agentId,
      agentName: ctx.agentName,
      kind: "task-run",
      title: `태스크 실행 실패: ${ctx.task.title}`,
      detail: message.slice(0, 200),
      taskId: ctx.task.id,
      ...(ctx.task.goalId ? { goalId: ctx.task.goalId } : {}),
    });
    goalRun(ctx.root, ctx.task, "fail");
    ctx.logs.finishLog(ctx.task.id, "failed", message);
    finishRun(ctx.root, ctx.aiRun, { status: "error", error: message.slice(0, 200) });
  }

  async function run(root: string, task: AgentTask): Promise<void> {
    const member = memberOf(root, task);
    const profile = host.profile(root, task, member);
    if (!host.isDesktop() || !isCli(profile)) throw new Error(DESKTOP_CLI_ONLY);
    if (running.has(task.id)) return;
    const logs = host.logs(root);
    const previous = logs.logs()[task.id]?.execution;
    if (previous && HELD.includes(previous.phase)) return;
    const feedback = previous?.phase === "changes-requested" ? previous.reviewSummary : undefined;
    const agent = member ?? { id: MASTER_ID, name: task.agentName || MASTER_NAME, role: MASTER_ROLE, persona: host.options(root).masterPersona };
    const isMasterRun = member == null || member.kind === "master" || member.id === MASTER_ID;

    // 1–2
    setRunning(task.id, true);
    updateTask(root, task.id, { status: "doing" }, host.now());
    goalRun(root, task, "dispatch");
    const provider = providerOf(profile);
    logs.startLog(task.id, {
      taskTitle: task.title,
      provider,
      agentName: agent.name,
      ...(task.proposedByAgent ? { taskDetail: task.detail.slice(0, 160) } : {}),
    });
    const model = profile.settings.model?.trim() || "";
    const aiRun = startAiRun(root, {
      kind: "task-run",
      trigger: task.goalId || task.proposedByAgent ? "interval" : "user",
      engine: "cli",
      title: `태스크 실행: ${task.title}`,
      detail: `AI: ${profile.label} · ${model || "default"} · ${task.detail.replace(/\s+/g, " ").trim().slice(0, 160)}`,
      agentId: agent.id,
      agentName: agent.name,
      taskId: task.id,
      ...(task.goalId ? { goalId: task.goalId } : {}),
    });
    const ctx: RunContext = { root, task, logs, aiRun, agentName: agent.name, agentId: agent.id };
    logActivity(root, {
      agentId: agent.id,
      agentName: agent.name,
      kind: "task-run",
      title: `태스크 실행 시작: ${task.title}`,
      taskId: task.id,
      ...(task.goalId ? { goalId: task.goalId } : {}),
    });

    try {
      await execute(ctx, profile, agent, isMasterRun, feedback, previous ?? null);
    } catch (error) {
      const message = error instanceof Error && error.message ? error.message : RUN_TEXTS.runFailed;
      const exec = logs.logs()[task.id]?.execution;
      if (exec && exec.phase !== "failed" && exec.phase !== "changes-requested")
        logs.updateExecution(task.id, { phase: "failed", repoRoot: exec.repoRoot, error: message });
      fail(ctx, message);
    } finally {
      setRunning(task.id, false);
    }
  }

  async function execute(
    ctx: RunContext,
    profile: TaskProfile,
    agent: Pick<TeamMember, "id" | "name" | "role"> & Partial<TeamMember>,
    isMasterRun: boolean,
    feedback: string | undefined,
    previous: Execution | null,
  ): Promise<void> {
    const { root, task, logs } = ctx;
    const options = host.options(root);
    const goal = task.goalId ? readGoals(root).find((g) => g.id === task.goalId) : undefined;
    // 3: the workflow's skills
    const workflow = task.workflowId ? readWorkflows(root).find((w) => w.id === task.workflowId) : undefined;
    const allSkills = readSkills(root);
    const skills = Object.values(workflow?.skills ?? {})
      .map((ref) => allSkills.find((s) => s.id === ref || s.name === ref))
      .filter((s, i, list): s is NonNullable<typeof s> => s != null && list.indexOf(s) === i)
      .map((s) => ({ name: s.name, body: s.body }));

    // 4: the code folder
    let codeFolder: { root: string; name: string } | null = null;
    if (options.codeTaskFolder)
      codeFolder = {
        root: options.codeTaskFolder,
        name:
          options.codeTaskFolder
            .replace(/[\\/]+$/, "")
            .split(/[\\/]/)
            .pop() ?? "",
      };
    else codeFolder = pickCodeFolder(await host.folders(root).catch(() => []), task);

    // 5: the plan
    logs.appendEvent(task.id, { type: "status", text: RUN_TEXTS.planning });
    const terms = ontologyKeywords([task.title, task.detail]);
    const ontology = await ontologyContextText(root, { terms, kindHint: "task" });
    const memory = masterMemoryText(root, options, { keywords: terms });
    const noteTitles = await host.noteTitles(root).catch(() => []);
    let plan = { steps: [] as string[], work: null as "workspace" | "code" | null };
    try {
      const answer = await askHub(
        profile.settings,
        {
          system: PLAN_SYSTEM,
          user: planPrompt({
            goal: goal?.title,
            title: task.title,
            detail: task.detail,
            agent: agent.name,
            role: agent.role,
            workspace: root,
            codeFolder: codeFolder?.name,
            mermaid: workflow?.diagram,
            noteTitles,
            ontology,
          }),
          maxTokens: 800,
          root,
          allowCli: true,
        },
        host.model,
      );
      plan = readPlan(readObjectOrNull(answer));
    } catch {
      // no steps, no kind
    }

    // 6–7: the work kind and the execution folder
    const kind = workKindOf(plan.work, task.title, task.detail);
    const runCase: RunCase = kind === "code" ? (codeFolder ? "project" : "code-without-project") : "workspace";
    let folder = runCase === "project" ? codeFolder!.root : root;
    const onWorktree = runCase === "project" && task.goalId != null;
    let execution: Execution | null = null;

    // 8: the worktree
    if (onWorktree) {
      const repoRoot = codeFolder!.root;
      logs.updateExecution(task.id, { phase: "provisioning", repoRoot });
      try {
        const wt = await host.git.prepare(repoRoot, task, previous);
        logs.updateExecution(task.id, { phase: "running", repoRoot, worktreePath: wt.worktreePath, branch: wt.branch, error: undefined });
        folder = wt.worktreePath;
      } catch (error) {
        const message = error instanceof Error ? error.message : String(error);
        logs.updateExecution(task.id, { phase: "failed", repoRoot, error: message });
        throw error;
      }
      execution = logs.logs()[task.id]?.execution ?? null;
    }

    // 9–10
    const commands =
      runCase === "project"
        ? await host
            .folderInfo(folder)
            .then((i) => verificationCommands(i.files, i.scripts))
            .catch(() => [])
        : [];
    logs.appendEvent(task.id, { type: "status", text: folderEvent(runCase, runCase === "project" ? folder : root, execution?.branch, commands) });
    if (plan.steps.length) {
      updateTask(root, task.id, { plan: plan.steps }, host.now());
      logs.appendEvent(task.id, { type: "status", text: planEvent(plan.steps) });
    }

    // 11: the prompt
    const prompt = taskPrompt({
      kind: runCase,
      agent: {
        name: agent.name,
        title: agent.title,
        role: isMasterRun ? MASTER_ROLE : agent.role,
        persona: isMasterRun ? options.masterPersona : agent.persona,
      },
      title: task.title,
      detail: task.detail,
      projectFolder: folder,
      codeFolderName: codeFolder?.name,
      commands,
      ontology,
      memory,
      steps: plan.steps,
      ...(workflow
        ? { workflow: { mermaid: workflow.diagram, outline: stepOutline(workflow, (id) => allSkills.find((s) => s.id === id)?.name) } }
        : {}),
      skills,
      feedback,
    });

    // 12–13: the agent's run
    const texts: string[] = [];
    const written = new Set<string>();
    let lastDetail: string | undefined;
    let verified = false;
    let sessionId = execution?.sessionId;
    const onEvent = (e: CliAgentEvent) => {
      if (e.type === "assistant") {
        texts.push(e.text);
        if (texts.length > 3) texts.shift();
        logs.appendEvent(task.id, { type: "assistant", text: e.text });
      } else if (e.type === "tool") {
        logs.appendEvent(task.id, { type: "tool", text: e.name, ...(e.detail ? { detail: e.detail } : {}) });
        if (e.detail?.trim()) lastDetail = e.detail.trim();
        const reading = readToolEvent(e, commands);
        if (reading.written) written.add(reading.written);
        if (reading.verification) verified = true;
      } else logs.appendEvent(task.id, { type: "error", text: e.text });
    };
    const result = await host.model.runCliAgent({
      provider: profile.settings.provider,
      root: folder,
      prompt,
      ...(profile.settings.model?.trim() ? { model: profile.settings.model.trim() } : {}),
      ...(onWorktree && sessionId ? { sessionId } : {}),
      ...(profile.approval === "full-auto"
        ? { bypassPermissions: true }
        : profile.approval === "ask"
          ? { interactive: true, onPermission: (request) => askPermission(task.id, task.title, folder, request, host.now()) }
          : {}),
      onSessionId: (id) => {
        sessionId = id;
        if (onWorktree && execution) logs.updateExecution(task.id, { phase: "running", repoRoot: execution.repoRoot, sessionId: id });
      },
      onEvent,
    });
    // 14
    if (result.errored) throw new Error(result.errorText || RUN_TEXTS.runFailed);
    const finalText = texts.join("\n");

    if (onWorktree && execution) {
      await afterWorktree(ctx, profile, execution.repoRoot, folder, execution.branch!, verified, plan.steps);
      return;
    }
    await afterElsewhere(ctx, profile, { runCase, folder, written, lastDetail, verified, finalText, folderName: codeFolder?.name });
  }

  async function afterWorktree(
    ctx: RunContext,
    profile: TaskProfile,
    repoRoot: string,
    worktree: string,
    branch: string,
    verified: boolean,
    steps: string[],
  ) {
    const { root, task, logs } = ctx;
    const status = await host.git.status(worktree);
    if (status.conflicted.length) throw new Error(RUN_TEXTS.conflicts);
    const changed = [...new Set([...status.staged, ...status.unstaged])];
    logs.updateExecution(task.id, { phase: "pr-creating", repoRoot });
    if (changed.length) {
      const staged = await host.git.stage(worktree, changed);
      if (!staged.ok) throw new Error(RUN_TEXTS.stageFailed);
      const committed = await host.git.commit(worktree, commitMessage(task.title));
      if (!committed.ok) throw new Error(RUN_TEXTS.commitFailed);
    }
    const known = logs.logs()[task.id]?.execution;
    let prNumber = known?.prNumber;
    let prUrl = known?.prUrl;
    if (!prNumber) {
      const found = (await host.git.prList(worktree).catch(() => [])).find((p) => p.headBranch === branch);
      if (found) ({ number: prNumber, url: prUrl } = found);
    }
    if (prNumber) {
      const pushed = await host.git.push(worktree);
      if (!pushed.ok) throw new Error(RUN_TEXTS.pushFailed);
    } else {
      const context = await host.git.prContext(worktree);
      if (context.commits.length === 0) throw new Error(RUN_TEXTS.noCommits);
      const created = await host.git.createPr(worktree, task.title, prBody(task.title, ctx.agentName, verified));
      if (!created.ok) throw new Error(created.output.trim() || RUN_TEXTS.prFailed);
      const listed = (await host.git.prList(worktree).catch(() => [])).find((p) => p.headBranch === branch);
      prNumber = listed?.number ?? prNumberOf(created.output) ?? undefined;
      prUrl = listed?.url ?? /https?:\/\/\S+/.exec(created.output)?.[0];
      if (!prNumber) throw new Error(RUN_TEXTS.prNumberUnknown);
    }
    logs.updateExecution(task.id, { phase: "reviewing", repoRoot, prNumber, ...(prUrl ? { prUrl } : {}) });

    // the master's review
    const context = await host.git.prContext(worktree);
    const user = [
      DATA_RULE,
      reviewPrompt({
        title: task.title,
        detail: task.detail,
        plan: steps,
        verified,
        branch,
        base: context.baseBranch,
        commits: context.commits,
        diffStat: context.diffStat,
        diff: "",
      }).replace(/\ndiff:\n$/, ""),
      dataBlock("diff", context.diff.slice(0, 70_000)),
    ].join("\n\n");
    let answer: string;
    const cli = isCli(profile);
    if (cli && (!host.isDesktop() || !worktree)) throw new Error(RUN_TEXTS.reviewNeedsWorktree);
    try {
      answer = await askHub(profile.settings, { system: REVIEW_SYSTEM, user, maxTokens: 2_000, root: worktree, allowCli: true }, host.model);
    } catch (error) {
      throw new Error(cli ? RUN_TEXTS.reviewFailed : error instanceof Error ? error.message : RUN_TEXTS.reviewFailed);
    }
    const verdict = readReview(readObjectOrNull(answer));
    if (!verdict.approved) {
      const text = reviewFailureText(verdict);
      const attempts = (logs.logs()[task.id]?.execution?.reviewAttempts ?? 0) + 1;
      logs.updateExecution(task.id, { phase: "changes-requested", repoRoot, reviewSummary: text, reviewAttempts: attempts });
      fail(ctx, text);
      if (attempts < 3) updateTask(root, task.id, { status: "todo" }, host.now());
      return;
    }
    const summary = verdict.summary || RUN_TEXTS.reviewPassed;
    logs.updateExecution(task.id, { phase: "merge-ready", repoRoot, reviewSummary: summary });
    logs.appendEvent(task.id, { type: "status", text: `Master review 통과 · PR #${prNumber} 사용자 merge 대기` });
    logs.finishLog(task.id, "done", `작업 세션 완료 · PR #${prNumber} merge 대기`);
    logActivity(root, {
      agentId: MASTER_ID,
      agentName: MASTER_NAME,
      kind: "task-run",
      title: `PR 리뷰 통과: ${task.title}`,
      detail: verdict.summary || RUN_TEXTS.mergeReadyActivity,
      ...(prUrl ? { href: prUrl, hrefLabel: `PR #${prNumber}` } : {}),
      taskId: task.id,
      ...(task.goalId ? { goalId: task.goalId } : {}),
    });
    finishRun(root, ctx.aiRun, { status: "ok", ...(prUrl ? { href: prUrl, hrefLabel: `PR #${prNumber}` } : {}) });
  }

  async function afterElsewhere(
    ctx: RunContext,
    profile: TaskProfile,
    r: { runCase: RunCase; folder: string; written: Set<string>; lastDetail?: string; verified: boolean; finalText: string; folderName?: string },
  ) {
    const { root, task, logs } = ctx;
    const project = r.runCase === "project";
    const resultDoc = !project && r.lastDetail ? workspaceRelative(r.lastDetail, root) : null;
    const inWorkspace = [...r.written].map((p) => workspaceRelative(p, root)).filter((p): p is string => p != null);
    const changeNote = r.written.size ? ` · 변경 ${r.written.size}` : "";
    const verifyNote = project ? (r.verified ? " · 검증 실행" : " · ⚠ 검증 미실행") : "";
    const folderNote = project ? ` · ${r.folderName ?? r.folder}` : " · 노트 볼트";
    logActivity(root, {
      agentId: ctx.agentId,
      agentName: ctx.agentName,
      kind: "task-run",
      title: `태스크 실행: ${task.title}`,
      detail: `완료${changeNote}${folderNote}${verifyNote}`,
      ...(resultDoc ? { href: resultDoc, resultDocs: [resultDoc] } : {}),
      taskId: task.id,
      ...(task.goalId ? { goalId: task.goalId } : {}),
    });
    finishRun(root, ctx.aiRun, { status: "ok", counts: { changed: r.written.size }, ...(resultDoc ? { href: resultDoc } : {}) });
    const current = readTasks(root).find((t) => t.id === task.id);
    const docs = [...new Set([...(current?.resultDocs ?? []), ...inWorkspace, ...(resultDoc ? [resultDoc] : [])])];
    updateTask(root, task.id, { status: "done", ...(docs.length ? { resultDocs: docs } : {}) }, host.now());
    goalRun(root, task, "complete");

    let decisions = 0;
    if (task.proposedByAgent && task.origin && r.finalText.trim()) {
      logs.appendEvent(task.id, { type: "status", text: RUN_TEXTS.followUps });
      if (asksUser(r.finalText)) {
        try {
          const answer = await askHub(
            profile.settings,
            {
              system: QUESTIONS_SYSTEM,
              user: `${DATA_RULE}\n\n${dataBlock("에이전트 보고", r.finalText.slice(-8_000))}`,
              maxTokens: 1_200,
              root,
              allowCli: true,
            },
            host.model,
          );
          const made = addDecisions(
            root,
            readFollowUps(readObjectOrNull(answer)).map((q) => ({
              question: q.question,
              detail: [q.detail, `태스크: ${task.title}`].filter(Boolean).join("\n"),
              kind: q.kind,
              choices: q.choices,
              taskId: task.id,
              report: false,
              ...(task.goalId ? { goalId: task.goalId } : {}),
            })),
          );
          decisions = made.length;
          if (decisions) logs.appendEvent(task.id, { type: "status", text: `사용자 결정 ${decisions}건 등록 — 하단 확인 요청에서 답해주세요` });
        } catch {
          // no questions
        }
      }
    }
    logs.finishLog(task.id, "done", `완료${changeNote}${verifyNote}${decisions ? ` · 결정 ${decisions}건 대기` : ""}`);

    if (host.options(root).autoCreatePrOnTaskDone && host.isDesktop() && r.written.size) {
      try {
        const made = await host.git.createPr(r.folder, task.title, `Orvane 자동 PR — 태스크: ${task.title}\n\n변경 파일 ${r.written.size}개`);
        const out = made.output.trim().slice(0, 200);
        const url = /https?:\/\/\S+/.exec(made.output)?.[0];
        logActivity(root, {
          agentId: ctx.agentId,
          agentName: ctx.agentName,
          kind: "task-run",
          title: `${made.ok ? "PR 생성" : "PR 생성 실패"}: ${task.title}`,
          detail: out,
          ...(url ? { href: url } : {}),
          taskId: task.id,
        });
      } catch {
        logActivity(root, {
          agentId: ctx.agentId,
          agentName: ctx.agentName,
          kind: "task-run",
          title: `PR 생성 오류: ${task.title}`,
          taskId: task.id,
        });
      }
    }
  }

  // -------------------------------------------------------------------------------------------
  // the pull-request watcher

  async function watchOne(root: string, log: RunLogView): Promise<void> {
    const logs = host.logs(root);
    let exec = log.execution!;
    const task = readTasks(root).find((t) => t.id === log.taskId);
    const title = task?.title ?? log.taskTitle;
    if (exec.phase === "merge-ready") {
      const state = await host.git.prState(exec.repoRoot, exec.prNumber!).catch(() => ({ state: "unknown", url: "" }));
      const s = state.state.toLowerCase();
      if (s === "closed") {
        const message = `PR #${exec.prNumber}이 merge 없이 닫혔습니다.`;
        // the closed request is forgotten: the next run opens a new one instead of pushing to it
        logs.updateExecution(log.taskId, { phase: "failed", repoRoot: exec.repoRoot, error: message, prNumber: undefined, prUrl: undefined });
        logs.finishLog(log.taskId, "failed", message);
        if (task) {
          goalRun(root, task, "fail");
          updateTask(root, task.id, { status: "todo" }, host.now());
        }
        return;
      }
      if (s !== "merged") return;
      logs.updateExecution(log.taskId, { phase: "merged", repoRoot: exec.repoRoot, ...(state.url ? { prUrl: state.url } : {}) });
      exec = logs.logs()[log.taskId]?.execution ?? exec;
    }
    logs.updateExecution(log.taskId, { phase: "cleaning", repoRoot: exec.repoRoot });
    try {
      await host.git.cleanup(exec);
    } catch (error) {
      const message = error instanceof Error ? error.message : String(error);
      logs.updateExecution(log.taskId, { phase: "merged", repoRoot: exec.repoRoot, error: message });
      logs.appendEvent(log.taskId, { type: "status", text: `cleanup 대기: ${message}` });
      return;
    }
    logs.updateExecution(log.taskId, { phase: "complete", repoRoot: exec.repoRoot, error: undefined });
    if (task) updateTask(root, task.id, { status: "done" }, host.now());
    logs.finishLog(log.taskId, "done", RUN_TEXTS.merged);
    logActivity(root, {
      agentId: MASTER_ID,
      agentName: MASTER_NAME,
      kind: "task-run",
      title: `PR merge 및 정리 완료: ${title}`,
      detail: `${exec.branch ?? "태스크 브랜치"} · worktree 제거`,
      ...(exec.prUrl ? { href: exec.prUrl, hrefLabel: `PR #${exec.prNumber}` } : {}),
      taskId: log.taskId,
    });
    if (task) goalRun(root, task, "complete");
  }

  async function watch(root: string): Promise<void> {
    if (!host.isDesktop()) return;
    const logs = Object.values(host.logs(root).logs()).filter(
      (l) => l.execution?.prNumber != null && (l.execution.phase === "merge-ready" || l.execution.phase === "merged") && !checking.has(l.taskId),
    );
    await Promise.all(
      logs.map(async (log) => {
        checking.add(log.taskId);
        try {
          await watchOne(root, log);
        } catch {
          // retried next time
        } finally {
          checking.delete(log.taskId);
        }
      }),
    );
  }

  return {
    running: () => running,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    refusal,
    run,
    watch,
  };
}
