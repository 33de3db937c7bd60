"use client";
// The graph view in the window while it is open: the window's runs, the AI profiles of the
// workspace and the developer-mode setting handed to it.
import { useModelServices } from "@/lib/ai";
import {
  closeGraphView,
  ontologyRun,
  refineObjectType,
  schemaRun,
  useGraphViewOpen,
  useOntologyRunState,
  useSchemaRunState,
  windowRunInput,
} from "@/lib/graph";
import { normalizeRoot } from "@/lib/paths";
import { ontologySettings, selectOntologyProfile, useAiSettings, useDevMode } from "@/lib/settings";
import { useFileList, useLinkIndex, type BodyPanelProps } from "@/lib/workspace";

import { GraphView } from "./GraphView";

/** A run's state as the view shows it: only when it runs for this root. */
const forRoot = <S extends { runRoot: string | null }>(state: S, idle: S, root: string): S =>
  state.runRoot != null && normalizeRoot(state.runRoot) === normalizeRoot(root) ? state : idle;

function OpenGraphView({ root }: { root: string }) {
  const model = useModelServices();
  const ontology = useOntologyRunState();
  const schema = useSchemaRunState();
  const index = useLinkIndex(root).data;
  const files = useFileList(root).data;
  const [ai, setAi] = useAiSettings(root);
  const [devMode] = useDevMode();
  const input = () => windowRunInput(root, index, files);
  const withModel = (fn: () => void) => (model ? fn : undefined);
  return (
    <GraphView
      root={root}
      schema={forRoot(schema, { ...schema, phase: "idle", runRoot: null, log: [] }, root)}
      ontology={forRoot(ontology, { ...ontology, phase: "idle", runRoot: null }, root)}
      onAnalyzeSchema={withModel(() => void schemaRun().start(input()))}
      onRebuildSchema={withModel(() => void schemaRun().rebuild(input()))}
      onCancelSchema={() => schemaRun().cancel()}
      onPauseSchema={() => schemaRun().pause()}
      onStopSchema={() => schemaRun().stop()}
      onAnalyzeOntology={withModel(() => void ontologyRun().start(input()))}
      onCancelOntology={() => ontologyRun().cancel()}
      onAnalyzeType={model ? (type, typeNames) => refineObjectType(model, ontologySettings(ai), { type, knownTypeNames: typeNames, root }) : undefined}
      aiProfiles={ai.profiles}
      ontologyProfileId={ai.ontologyProfileId}
      onSelectOntologyProfile={(id) => setAi((s) => selectOntologyProfile(s, id))}
      devMode={devMode}
      onClose={closeGraphView}
    />
  );
}

export function GraphViewHost({ root }: BodyPanelProps) {
  const open = useGraphViewOpen();
  return open && root !== "" ? <OpenGraphView root={root} /> : null;
}
