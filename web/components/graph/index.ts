// The knowledge graph's views and what it contributes to the workspace window.
import { registerFrameService } from "@/lib/workspace";

import { GraphDatabaseOpener } from "./GraphDatabaseOpener";
import { OntologySourceFollower } from "./OntologySourceFollower";

export { GraphDatabaseOpener, OntologySourceFollower };

export function contributeGraph(): void {
  registerFrameService({ id: "graph.opener", component: GraphDatabaseOpener });
  registerFrameService({ id: "graph.ontology-sources", component: OntologySourceFollower });
}
