"use client";
// The ontology runs in the status bar: a chip that opens the analysis controls (extract and
// cancel; analyze, pause, stop and rebuild the schema) with their progress and the schema log,
// shown only while a model is there to run them; and the background-task chip while a run goes.
import { RUN_KINDS, useAiRuns, useDigestProgress, useInboxRunning, type RunKind } from "@/lib/agents";
import { useModelServices } from "@/lib/ai";
import { useQueryClient } from "@tanstack/react-query";
import { useEffect } from "react";

import {
  graphKeys,
  ontologyRun,
  schemaRun,
  setOntologyChangedListener,
  useOntologyRunState,
  useSchemaRunState,
  windowRunInput,
  type RunInput,
} from "@/lib/graph";
import { useI18n } from "@/lib/i18n";
import {
  useFileList,
  useWorkspaceStore,
  workspaceQueries,
  type BodyPanelProps,
  type StatusBarContext,
  type StatusChipProps,
  type StatusItem,
} from "@/lib/workspace";

import { backgroundTasksItem, collectBackgroundTasks } from "./backgroundRuns";

/** Marks every graph query stale after a run changed the ontology. */
export function OntologyRunService(_props: BodyPanelProps) {
  const client = useQueryClient();
  useEffect(() => {
    setOntologyChangedListener(() => void client.invalidateQueries({ queryKey: graphKeys.all }));
    return () => setOntologyChangedListener(() => undefined);
  }, [client]);
  return null;
}

function useRunsChip(ctx: StatusBarContext): { root: string } | null {
  const model = useModelServices();
  const ontology = useOntologyRunState();
  const schema = useSchemaRunState();
  const busy = ontology.phase === "running" || schema.phase === "running";
  return ctx.root !== "" && (model != null || busy) ? { root: ctx.root } : null;
}

function RunsChip({ data, popover }: StatusChipProps<{ root: string }>) {
  const { t } = useI18n();
  const { root } = data;
  const model = useModelServices();
  const ontology = useOntologyRunState();
  const schema = useSchemaRunState();
  const client = useQueryClient();
  const files = useFileList(root).data;
  // the chip stands in the status bar: the link index is read when a run starts, not while it shows
  const withWork = (run: (input: RunInput) => void) => {
    const { enabled: _enabled, ...query } = workspaceQueries.linkIndex(root);
    void client
      .fetchQuery(query)
      .catch(() => null)
      .then((index) => {
        const i = windowRunInput(root, index, files);
        if (i.notes.length > 0 || i.files.length > 0) run(i);
      });
  };
  const extracting = ontology.phase === "running";
  const analyzing = schema.phase === "running";
  const title = t("graph.runs.title");
  return (
    <>
      <button
        type="button"
        className="orv-statusbar__chip orv-ontology-runs__chip"
        aria-label={title}
        title={title}
        aria-pressed={popover.open}
        onClick={popover.toggle}
      >
        <span aria-hidden="true">◇</span> {t("graph.extract")}
      </button>
      {popover.open ? (
        <>
          <div className="orv-statusbar__backdrop" onClick={popover.close} aria-hidden="true" />
          <div className="orv-ontology-runs" role="dialog" aria-label={title}>
            <div className="orv-ontology-runs__head">{title}</div>
            <section className="orv-ontology-runs__section" data-run="ontology" data-phase={ontology.phase}>
              <div className="orv-ontology-runs__row">
                {extracting ? (
                  <button type="button" onClick={() => ontologyRun().cancel()}>
                    {t("graph.extract.cancel", { done: ontology.done, total: ontology.total })}
                  </button>
                ) : (
                  <button
                    type="button"
                    title={t("graph.extract.tooltip")}
                    disabled={!model}
                    onClick={() => withWork((i) => void ontologyRun().start(i))}
                  >
                    {t("graph.extract")}
                  </button>
                )}
                <span className="orv-ontology-runs__status">
                  {extracting
                    ? t("graph.extract.running")
                    : ontology.phase === "done"
                      ? t("graph.extract.done")
                      : ontology.phase === "error"
                        ? t("graph.extract.error")
                        : ""}
                </span>
              </div>
              <div className="orv-ontology-runs__counts">
                {t("graph.counts", { objects: ontology.objects, activities: ontology.activities, relations: ontology.relations })}
                {ontology.failed > 0 ? ` ${t("graph.counts.failed", { failed: ontology.failed })}` : ""}
              </div>
              {ontology.errorMsg ? <div className="orv-ontology-runs__error">{ontology.errorMsg}</div> : null}
            </section>
            <section className="orv-ontology-runs__section" data-run="schema" data-phase={schema.phase}>
              <div className="orv-ontology-runs__row">
                {analyzing ? (
                  <>
                    <button type="button" onClick={() => schemaRun().pause()}>
                      {t("graph.schema.pause")}
                    </button>
                    <button type="button" onClick={() => schemaRun().stop()}>
                      {t("graph.schema.stop")}
                    </button>
                  </>
                ) : (
                  <>
                    <button type="button" disabled={!model} onClick={() => withWork((i) => void schemaRun().start(i))}>
                      {t("graph.schema.analyze")}
                    </button>
                    <button type="button" disabled={!model} onClick={() => withWork((i) => void schemaRun().rebuild(i))}>
                      {t("graph.schema.rebuild")}
                    </button>
                  </>
                )}
              </div>
              <div className="orv-ontology-runs__counts">
                {t("graph.schema.counts", {
                  objectTypes: schema.objectTypes,
                  properties: schema.properties,
                  links: schema.links,
                  actions: schema.actions,
                })}
              </div>
              {schema.log.length > 0 ? <pre className="orv-ontology-runs__log">{schema.log.join("\n")}</pre> : null}
            </section>
          </div>
        </>
      ) : null}
    </>
  );
}

export const ontologyRunsItem: StatusItem<{ root: string }> = {
  id: "graph.ontology-runs",
  side: "start",
  order: 15,
  useData: useRunsChip,
  Chip: RunsChip,
};

/** The background-task chip of the two runs while they go, with their progress. */
// when this page began: runs still "running" from before it are not going
const PAGE_STARTED = Date.now();

export const ontologyBackgroundItem = backgroundTasksItem(function useBackgroundRuns() {
  const { t } = useI18n();
  const ontology = useOntologyRunState();
  const schema = useSchemaRunState();
  const { mainRoot } = useWorkspaceStore();
  const { runs } = useAiRuns(mainRoot ?? "");
  const agent = useInboxRunning(mainRoot ?? "");
  const linkDigest = useDigestProgress(mainRoot ?? "");
  return collectBackgroundTasks(
    {
      ontology: ontology.phase === "running" ? { done: ontology.done, total: ontology.total } : null,
      schema: schema.phase === "running" ? { done: schema.done, total: schema.total } : null,
      agent,
      linkDigest,
      runs,
      since: PAGE_STARTED,
      runLabel: (kind) => RUN_KINDS[kind as RunKind]?.label ?? kind,
    },
    t,
  );
});
