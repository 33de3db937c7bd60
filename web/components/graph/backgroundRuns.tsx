"use client";
// The background-task chip of the ontology runs: a spinner with the running extraction's and
// schema analysis's progress while either goes.
import { useI18n } from "@/lib/i18n";
import type { StatusItem } from "@/lib/workspace";

/** One run in the background; `done`/`total` give its progress when known. */
export interface BackgroundTask {
  key: string;
  label: string;
  done?: number;
  total?: number;
}

export interface Progress {
  done?: number;
  total?: number;
}

/** A run of the AI run log that is still going. */
export interface LoggedRun {
  id: string;
  kind: string;
  title: string;
  status: string;
  at: string;
}

/** The runs the chip shows by their own entries (with progress), not again from the log. */
const OWN_ENTRY_KINDS = new Set(["ontology", "ontology-schema", "inbox-run", "link-digest"]);

/**
 * The runs going: the extraction, then the schema analysis, each with its progress, the agent
 * inbox's analysis, then the other runs of the AI run log that are running and began at or after `since` (a run left
 * "running" by an earlier session that ended mid-run is not going).
 */
export function collectBackgroundTasks(
  input: {
    ontology?: Progress | null;
    schema?: Progress | null;
    /** Whether the agent inbox's analysis runs. */
    agent?: boolean;
    /** The link digest's collection, when one runs. */
    linkDigest?: Progress | null;
    runs?: readonly LoggedRun[];
    since?: number;
    runLabel?: (kind: string) => string;
  },
  t: (key: string) => string,
): BackgroundTask[] {
  const out: BackgroundTask[] = [];
  const withProgress = (key: string, label: string, p: Progress) => out.push({ key, label, done: p.done, total: p.total });
  if (input.ontology) withProgress("ontology", t("statusbar.bg.ontology"), input.ontology);
  if (input.schema) withProgress("schema", t("statusbar.bg.schema"), input.schema);
  if (input.agent) out.push({ key: "agent", label: t("statusbar.bg.agent") });
  if (input.linkDigest) withProgress("linkDigest", t("statusbar.bg.linkDigest"), input.linkDigest);
  for (const run of input.runs ?? []) {
    if (run.status !== "running" || OWN_ENTRY_KINDS.has(run.kind)) continue;
    const at = Date.parse(run.at);
    if (!Number.isFinite(at) || at < (input.since ?? 0)) continue;
    out.push({ key: `run:${run.id}`, label: run.title.trim() || (input.runLabel?.(run.kind) ?? run.kind) });
  }
  return out;
}

/** "<label>" or "<label> <done>/<total>" when a total above 0 is known. */
export function taskChipLabel(task: BackgroundTask): string {
  if (typeof task.total === "number" && task.total > 0) return `${task.label} ${task.done ?? 0}/${task.total}`;
  return task.label;
}

/** The chip over the hook that answers the runs going; shown while there is one. */
export function backgroundTasksItem(useData: () => readonly BackgroundTask[] | null | undefined): StatusItem<readonly BackgroundTask[]> {
  return {
    id: "backgroundTasks",
    side: "start",
    order: 10,
    useData: () => {
      const tasks = useData();
      return tasks && tasks.length > 0 ? tasks : null;
    },
    keepsBar: () => true,
    Chip: function BackgroundTasksChip({ data: tasks }) {
      const { t } = useI18n();
      return (
        <span
          className="orv-statusbar__bg"
          role="status"
          aria-live="polite"
          aria-label={t("statusbar.bg.aria")}
          title={[...tasks.map(taskChipLabel), `— ${t("statusbar.bg.hint")}`].join("\n")}
        >
          <span className="orv-statusbar__spinner" aria-hidden="true" />
          {tasks.length === 1 ? taskChipLabel(tasks[0]) : t("statusbar.bg.multi", { count: tasks.length })}
        </span>
      );
    },
  };
}
