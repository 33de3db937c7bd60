"use client";
// The knowledge graph's screen: a modal dialog over the workspace that opens the workspace's
// graph database and shows its ontology (object types, or entities and relations) on a
// force-directed canvas or in the explorer, with the runs' controls and progress, the recovery
// banner, clearing, and in developer mode a Cypher console.
import { useEffect, useMemo, useRef, useState } from "react";

import {
  CYPHER_PRESET,
  instanceGraph,
  schemaGraph,
  useClearOntology,
  useGraphStatus,
  useOntologyGraph,
  useOntologySchema,
  useOpenGraph,
  type GraphMode,
  type OntologyRunState,
  type SchemaRunState,
} from "@/lib/graph";
import { useI18n } from "@/lib/i18n";
import type { AiProfile } from "@/lib/settings";

import { OntologyExplorer, type AnalyzeType } from "../explorer/OntologyExplorer";
import { CypherConsole } from "./CypherConsole";
import { loadRenderer } from "./GraphCanvas";
import { GraphDetail } from "./GraphDetail";
import { GraphHeader } from "./GraphHeader";
import { RecoveredBanner, RunProgress } from "./GraphPanels";
import { GraphStage } from "./GraphStage";

export const INSTANCE_LIMIT = 600;

export interface GraphViewProps {
  root: string;
  schema: SchemaRunState;
  ontology: OntologyRunState;
  onAnalyzeSchema?: () => void;
  onCancelSchema(): void;
  onPauseSchema(): void;
  onStopSchema(): void;
  onRebuildSchema?: () => void;
  onAnalyzeOntology?: () => void;
  onCancelOntology(): void;
  /** A model's refinement of one type (the explorer's "AI 분석"); only when a model can be called. */
  onAnalyzeType?: AnalyzeType;
  aiProfiles?: AiProfile[];
  ontologyProfileId?: string;
  onSelectOntologyProfile?: (id: string | null) => void;
  devMode: boolean;
  onClose(): void;
  /** Asks before clearing; the window's confirmation by default. */
  confirm?: (question: string) => boolean;
}

/** The dialog takes the focus on mount and gives it back on unmount. */
function useFocusTaken() {
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const before = document.activeElement as HTMLElement | null;
    ref.current?.focus();
    return () => before?.focus?.();
  }, []);
  return ref;
}

export function GraphView(props: GraphViewProps) {
  const { root, devMode, onClose } = props;
  const { t } = useI18n();
  const [mode, setModeState] = useState<GraphMode>("schema");
  const [view, setView] = useState<"graph" | "explorer">("graph");
  const [selected, setSelected] = useState<string | null>(null);
  const [search, setSearch] = useState("");
  const [consoleOpen, setConsoleOpen] = useState(false);
  const [cypherText, setCypherText] = useState(CYPHER_PRESET);
  const dialog = useFocusTaken();

  const open = useOpenGraph();
  const { mutate: openRoot } = open;
  useEffect(() => openRoot(root), [openRoot, root]);
  const status = useGraphStatus(root, open.isSuccess).data;
  const connected = status?.connected === true;
  const schemaQuery = useOntologySchema(root, connected);
  const instanceQuery = useOntologyGraph(root, INSTANCE_LIMIT, connected && mode === "instance");
  const clear = useClearOntology();

  const types = schemaQuery.data?.objectTypes;
  const graph = useMemo(
    () => (mode === "schema" ? schemaGraph(types ?? []) : instanceGraph(instanceQuery.data ?? { nodes: [], edges: [] })),
    [mode, types, instanceQuery.data],
  );
  const loading = mode === "schema" ? schemaQuery.isPending : instanceQuery.isPending;

  // Escape: the search text, then the selection, then the console, then the dialog.
  const escape = useRef(() => {});
  escape.current = () => {
    if (search !== "") setSearch("");
    else if (selected != null) setSelected(null);
    else if (consoleOpen) setConsoleOpen(false);
    else onClose();
  };
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.preventDefault();
      escape.current();
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, []);

  const setMode = (m: GraphMode) => {
    setModeState(m);
    setSelected(null);
    setSearch("");
  };
  const ask = props.confirm ?? ((q: string) => window.confirm(q));
  const onClear = () => {
    if (ask(t("graph.view.clearAsk"))) clear.mutate(root);
  };
  const showCanvas = mode === "instance" || view === "graph";
  const run = mode === "instance" ? props.ontology : props.schema;
  // the renderer is fetched beside the database reads rather than after them; a failed fetch is
  // tried again when the canvas mounts
  useEffect(() => {
    if (showCanvas) loadRenderer().catch(() => {});
  }, [showCanvas]);

  return (
    <div className="orv-graph__overlay" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div className="orv-graph" role="dialog" aria-modal="true" aria-label={t("graph.view.dialog")} tabIndex={-1} ref={dialog}>
        <GraphHeader
          {...props}
          mode={mode}
          setMode={setMode}
          view={view}
          setView={setView}
          opening={open.isPending}
          status={status}
          hasTypes={(types?.length ?? 0) > 0}
          consoleOpen={consoleOpen}
          toggleConsole={() => setConsoleOpen((o) => !o)}
          clearing={clear.isPending}
          onClear={onClear}
        />
        {mode === "schema" && view === "graph" ? <RunProgress run={{ kind: "schema", state: props.schema }} devMode={devMode} /> : null}
        {mode === "instance" ? <RunProgress run={{ kind: "instance", state: props.ontology }} devMode={devMode} /> : null}
        <RecoveredBanner status={status} />
        {devMode && consoleOpen ? <CypherConsole root={root} connected={connected} text={cypherText} setText={setCypherText} /> : null}
        <div className="orv-graph__body">
          {showCanvas ? (
            <>
              <GraphStage
                mode={mode}
                connected={connected}
                opening={open.isPending}
                statusError={status?.error ?? null}
                loading={loading}
                graph={graph}
                run={{ running: run.phase === "running", done: run.done, total: run.total }}
                onStart={mode === "instance" ? props.onAnalyzeOntology : props.onAnalyzeSchema}
                selected={selected}
                onSelect={setSelected}
                search={search}
                setSearch={setSearch}
              />
              <GraphDetail root={root} graph={graph} selected={selected} />
            </>
          ) : (
            <OntologyExplorer
              root={root}
              connected={connected}
              schema={props.schema}
              onAnalyzeSchema={props.onAnalyzeSchema}
              onCancelSchema={props.onCancelSchema}
              onAnalyzeType={props.onAnalyzeType}
            />
          )}
        </div>
      </div>
    </div>
  );
}
