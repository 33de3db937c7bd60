// The knowledge graph's front-end face: the client, its cache keys, queries and mutations, the
// source lists, the ontology snapshot's store and the database opener.
export { graphClient, cleanStatus } from "./client";
export type { GraphClient, GraphStatus, OntologyGraph, OntologyNode, OntologyEdge, QueryResult, SemanticHit, OntologyViolation, AnalyzedDoc } from "./client";
export { graphKeys } from "./keys";
export { cleanDanglingReferences, type DanglingReference } from "./dangling";
export { parseSourceList, MAX_SOURCES, SOURCE_KINDS, type OntologySource, type SourceKind } from "./sources";
export { clearOntologySnapshot, readOntologySnapshot, storeOntologySnapshot, SNAPSHOT_MS } from "./snapshot";
export {
  GRAPH_STALE_MS,
  graphQueries,
  openGraph,
  useClearOntology,
  useCypher,
  useGraphStatus,
  useOntologyGraph,
  useOntologyObjects,
  useOntologySchema,
  useOntologyViolations,
  useOpenGraph,
} from "./queries";
export { useGraphDatabaseOpener } from "./opener";
