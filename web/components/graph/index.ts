// The knowledge graph's views and what it contributes to the workspace window.
import { registerFrameService } from "@/lib/workspace";

import { GraphDatabaseOpener } from "./GraphDatabaseOpener";

export { GraphDatabaseOpener };

export function contributeGraph(): void {
  registerFrameService({ id: "graph.opener", component: GraphDatabaseOpener });
}
