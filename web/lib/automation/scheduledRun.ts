// One scheduled run: a workflow with the schedule as its trigger, or the schedule's prompt for a
// CLI agent in a fixed frame for unattended runs; the result recorded on the schedule, in the
// activity log, the AI run log and a notice. At most one run of a schedule at a time per window.
import {
  cadenceLabel,
  findWorkflow,
  finishRun,
  logActivity,
  markScheduleRunning,
  readSchedules,
  recordScheduleResult,
  startRun,
  systemAgent,
  type Schedule,
} from "@/lib/agents";

import { type RunHost, isCliProfile } from "./host";
import { WorkflowRunError, runCliOnce, runWorkflow } from "./workflowRun";

export const NOT_ON_DESKTOP = "예약 실행은 데스크톱 앱이 실행 중일 때만 동작해요.";
export const NEEDS_CLI = "직접 프롬프트 예약은 claude·codex CLI 프로필에서만 동작해요.";
export const NO_CLI_PROFILE = "실행 가능한 CLI 프로필을 찾을 수 없습니다.";
export const RUN_FAILED = "예약 실행이 실패했습니다.";

const AGENT = systemAgent("scheduled", "예약 실행");

const running = new Set<string>();

/** Whether a schedule of the root is running in this window. */
export function isScheduleRunning(root: string, id: string): boolean {
  return running.has(`${root}\n${id}`);
}

/** The frame of a direct prompt: an unattended run that must finish on its own. */
export function directPrompt(input: { prompt: string; root: string; workspaceName: string; occasion: string; at: Date }): string {
  return [
    "# 예약 실행 (무인)",
    "이것은 사용자가 자리에 없는 동안 예약에 따라 자동으로 시작된 실행입니다. 되묻지 말고 스스로 판단해 끝까지 마쳐 주세요.",
    `실행 시각: ${input.at.toISOString()}`,
    `작업 폴더(워크스페이스): ${input.root} (${input.workspaceName})`,
    `예약 주기: ${input.occasion}`,
    `요청:\n${input.prompt}`,
    [
      "지침:",
      "- 필요한 맥락은 워크스페이스의 노트를 읽어 파악하세요.",
      "- 결과는 워크스페이스 안의 노트 파일(Markdown)로 저장하세요.",
      "- 마지막에 만들거나 바꾼 파일 경로를 밝힌 한두 줄 요약으로 끝내세요.",
    ].join("\n"),
  ].join("\n\n");
}

/** The result document: the last produced ".md" path, relative to the root (outside it, its last part). */
export function resultDocument(files: readonly string[], root: string): string | undefined {
  const md = [...files].reverse().find((f) => f.toLowerCase().endsWith(".md"));
  if (!md) return undefined;
  const base = root.replace(/\/+$/, "");
  if (md.startsWith(`${base}/`)) return md.slice(base.length + 1);
  return md.split("/").pop() || undefined;
}

/** Runs one schedule now; resolves once its result is recorded. */
export async function runScheduledOnce(host: RunHost, root: string, schedule: Schedule): Promise<void> {
  const key = `${root}\n${schedule.id}`;
  if (running.has(key)) return;
  if (!host.isDesktop()) {
    recordScheduleResult(root, schedule.id, { status: "skip", error: NOT_ON_DESKTOP }, host.now());
    return;
  }
  running.add(key);
  try {
    let read: Awaited<ReturnType<RunHost["profiles"]>>;
    try {
      read = await host.profiles(root);
    } catch (e) {
      recordScheduleResult(root, schedule.id, { status: "error", error: (e instanceof Error && e.message) || RUN_FAILED }, host.now());
      return;
    }
    const { profiles, selectedId } = read;
    const profile = profiles.find((p) => p.id === schedule.aiProfileId) ?? profiles.find((p) => p.id === selectedId);
    if (!schedule.workflowId && !isCliProfile(profile)) {
      recordScheduleResult(root, schedule.id, { status: "skip", error: NEEDS_CLI }, host.now());
      return;
    }
    const occasion = cadenceLabel(schedule.cadence);
    markScheduleRunning(root, schedule.id, host.now());
    host.notice(`예약 실행: ${schedule.name}`);
    logActivity(root, { ...AGENT, kind: "task-run", title: `예약 실행 시작: ${schedule.name}` });
    const runId = startRun(root, {
      kind: "scheduled",
      trigger: "interval",
      engine: schedule.workflowId ? "mixed" : "cli",
      title: `예약 실행 — ${schedule.name}`,
      detail: occasion,
    });
    try {
      let result: string;
      let files: string[];
      let nodes: number | undefined;
      if (schedule.workflowId) {
        const workflow = findWorkflow(root, schedule.workflowId);
        if (!workflow) throw new WorkflowRunError(`연결된 Workflow를 찾을 수 없습니다: ${schedule.workflowId}`);
        const out = await runWorkflow(
          host,
          root,
          workflow,
          {
            name: schedule.name,
            occasion,
            prompt: schedule.prompt,
            ...(schedule.aiProfileId ? { aiProfileId: schedule.aiProfileId } : {}),
            ...(schedule.autoApprove ? { autoApprove: true } : {}),
          },
          {
            onStep: (i, n, step, executorName) =>
              logActivity(root, { ...AGENT, kind: "task-run", title: `Workflow ${i}/${n}: ${step.node.label || step.node.id}`, detail: `담당: ${executorName}` }),
          },
        );
        ({ result, files, nodes } = out);
      } else {
        if (!profile || !isCliProfile(profile)) throw new WorkflowRunError(NO_CLI_PROFILE);
        const prompt = directPrompt({ prompt: schedule.prompt, root, workspaceName: host.workspaceName(root), occasion, at: new Date(host.now()) });
        const out = await runCliOnce(host, { profile, root, prompt, bypass: schedule.autoApprove === true || profile.agentAutoApprove, failure: RUN_FAILED });
        result = out.text;
        files = out.files;
      }
      const href = resultDocument(files, root);
      host.notice(`예약 실행 완료: ${schedule.name}`);
      logActivity(root, {
        ...AGENT,
        kind: "task-run",
        title: `예약 실행 완료: ${schedule.name}`,
        ...(result ? { detail: [...result].slice(0, 400).join("") } : {}),
        ...(href ? { href, resultDocs: [href] } : {}),
      });
      finishRun(root, runId, {
        status: "ok",
        ...(result ? { detail: [...result].slice(0, 400).join("") } : {}),
        ...(nodes !== undefined ? { counts: { nodes } } : {}),
        ...(href ? { href, resultSurface: "doc" as const } : {}),
      });
      recordScheduleResult(root, schedule.id, { status: "ok", ...(href ? { href } : {}) }, host.now());
    } catch (e) {
      const message = (e instanceof Error && e.message) || RUN_FAILED;
      host.notice(`예약 실행 실패: ${schedule.name}`);
      logActivity(root, { ...AGENT, kind: "task-run", title: `예약 실행 실패: ${schedule.name}`, detail: message });
      finishRun(root, runId, { status: "error", error: message });
      recordScheduleResult(root, schedule.id, { status: "error", error: message }, host.now());
    }
  } finally {
    running.delete(key);
  }
}

/**
 * The scheduler's check: every due schedule not already running starts at once (runs of
 * different schedules overlap). The next run moves only when a run records its result, so a run
 * cut off by quitting starts again at the next check. Answers the runs started.
 */
export function tickSchedules(host: RunHost, root: string): Promise<void>[] {
  if (!root || !host.isDesktop()) return [];
  const now = host.now();
  return readSchedules(root)
    .filter((s) => s.enabled && typeof s.nextRunAt === "number" && s.nextRunAt <= now && !running.has(`${root}\n${s.id}`))
    .map((s) => runScheduledOnce(host, root, s));
}

/** Runs a schedule at once, whatever its next run says (desktop only). */
export async function runScheduleNow(host: RunHost, root: string, id: string): Promise<boolean> {
  const s = readSchedules(root).find((x) => x.id === id);
  if (!s) return false;
  await runScheduledOnce(host, root, s);
  return true;
}
