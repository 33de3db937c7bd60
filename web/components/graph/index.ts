// The knowledge graph's views and what it contributes to the workspace window: the database
// opener, the reasoning refresh behind every ontology change, the assistant's object tools, the
// ontology runs in the status bar, the ontology block of the agent hub's prompts, and the graph
// view with its rail button and palette command.
import { createElement } from "react";

import { contributeOntologyContext, graphViewOpen, installReasoningRefresh, listenForTestModel, openGraphView, registerObjectTools, toggleGraphView, useGraphViewOpen } from "@/lib/graph";
import { registerAction, registerActivityEntry, registerBodyPanel, registerFrameService, registerStatusItem } from "@/lib/workspace";

import { GraphDatabaseOpener } from "./GraphDatabaseOpener";
import { OntologySourceFollower } from "./OntologySourceFollower";
import { OntologyRunService, ontologyBackgroundItem, ontologyRunsItem } from "./OntologyRuns";
import { GraphView, type GraphViewProps } from "./view/GraphView";
import { GraphViewHost } from "./view/GraphViewHost";

import "./graph.css";
import "./view/graphView.css";

export { GraphDatabaseOpener, GraphView, OntologyRunService, OntologySourceFollower, ontologyRunsItem, type GraphViewProps };

function GraphIcon() {
  return createElement(
    "g",
    null,
    createElement("circle", { cx: 5, cy: 6, r: 2 }),
    createElement("circle", { cx: 15, cy: 5, r: 2 }),
    createElement("circle", { cx: 10, cy: 15, r: 2 }),
    createElement("path", { d: "M7 6.5l6-1M6 8l3 5.2M14 7l-3 6" }),
  );
}

export function contributeGraph(): void {
  installReasoningRefresh();
  listenForTestModel();
  registerObjectTools();
  contributeOntologyContext();
  registerFrameService({ id: "graph.opener", component: GraphDatabaseOpener });
  registerFrameService({ id: "graph.ontology-sources", component: OntologySourceFollower });
  registerFrameService({ id: "graph.ontology-runs", component: OntologyRunService });
  registerStatusItem(ontologyRunsItem);
  registerStatusItem(ontologyBackgroundItem);
  registerActivityEntry({
    id: "graph",
    group: "rail",
    order: 30,
    labelKey: "workspace.rail.graph",
    railLabelKey: "settings.rail.graph",
    Icon: GraphIcon,
    useActive: useGraphViewOpen,
    run: toggleGraphView,
  });
  registerAction({ id: "graph.open", labelKey: "workspace.cmd.graph", paletteOrder: 60, enabled: () => !graphViewOpen(), run: openGraphView });
  registerBodyPanel({ id: "graph.view", order: 80, component: GraphViewHost });
}
