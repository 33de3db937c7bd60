// The knowledge graph's views and what it contributes to the workspace window: the database
// opener, the reasoning refresh behind every ontology change, and the ontology runs in the
// status bar.
import { installReasoningRefresh, listenForTestModel } from "@/lib/graph";
import { registerFrameService, registerStatusItem } from "@/lib/workspace";

import { GraphDatabaseOpener } from "./GraphDatabaseOpener";
import { OntologySourceFollower } from "./OntologySourceFollower";
import { OntologyRunService, ontologyBackgroundItem, ontologyRunsItem } from "./OntologyRuns";

import "./graph.css";

export { GraphDatabaseOpener, OntologyRunService, OntologySourceFollower, ontologyRunsItem };

export function contributeGraph(): void {
  installReasoningRefresh();
  listenForTestModel();
  registerFrameService({ id: "graph.opener", component: GraphDatabaseOpener });
  registerFrameService({ id: "graph.ontology-sources", component: OntologySourceFollower });
  registerFrameService({ id: "graph.ontology-runs", component: OntologyRunService });
  registerStatusItem(ontologyRunsItem);
  registerStatusItem(ontologyBackgroundItem);
}
