// What the object-action benchmark puts into the desktop application's page: the action runner,
// the graph client, the bare logged apply and the reasoning refresh.
export {
  applyLoggedEdits,
  executeObjectAction,
  graphClient,
  normalizeObjectType,
  refreshOntologyReasoningQuietly,
} from "@/lib/graph";
