// The knowledge graph's front-end face: the client, its cache keys, queries and mutations, the
// source lists, the object-type record with its merge and change impact, the ontology snapshot's
// store, the reasoning seam and the database opener; the graph context for a few words; the
// reasoner and its refresh; the extraction calls and the window's ontology and schema runs.
export { graphClient, cleanStatus } from "./client";
export type {
  GraphClient,
  GraphStatus,
  OntologyGraph,
  OntologyNode,
  OntologyEdge,
  QueryResult,
  SemanticHit,
  OntologyViolation,
  AnalyzedDoc,
} from "./client";
export { graphKeys } from "./keys";
export { cleanDanglingReferences, type DanglingReference } from "./dangling";
export { parseSourceList, MAX_SOURCES, SOURCE_KINDS, type OntologySource, type SourceKind } from "./sources";
export { clearOntologySnapshot, readOntologySnapshot, storeOntologySnapshot, SNAPSHOT_MS } from "./snapshot";
export {
  GRAPH_STALE_MS,
  graphQueries,
  openGraph,
  deleteObjectType,
  saveObjectType,
  useClearOntology,
  useDeleteObjectType,
  useCypher,
  useGraphStatus,
  useOntologyGraph,
  useOntologyObjects,
  useOntologySchema,
  useOntologyViolations,
  useOpenGraph,
  useReindexEmbeddings,
  useRebuildLocalIndex,
  rebuildLocalIndex,
  type LocalIndexReport,
  useSemanticSearch,
  useSaveObjectType,
  useInvokeObjectAction,
} from "./queries";
export {
  createObjectInstance,
  executeObjectAction,
  defaultActionDeps,
  type ActionGraphClient,
  type NewInstance,
  type ObjectActionDeps,
  type ObjectActionResult,
  type ObjectEdit,
} from "./objectActionRun";
export { checkInsideWorkspace, defaultEffectServices, type EffectServices, type NotesService } from "./actionEffects";
export { coerceValue, instanceId, renderTemplate } from "./actionValues";
export {
  OBJECT_TOOL_NAMES,
  defaultToolDeps,
  parametersSchema,
  runObjectTool,
  type ObjectToolAnswer,
  type ObjectToolName,
  type ObjectToolsDeps,
} from "./objectTools";
export { objectTools, registerObjectTools } from "./objectToolSpecs";
export {
  CARDINALITIES,
  LINK_FLAGS,
  countSchema,
  emptyObjectType,
  mergeObjectType,
  mergeObjectTypesInto,
  normalizeObjectType,
  normalizeObjectTypeList,
  readObjectType,
  type Cardinality,
  type ObjectLink,
  type ObjectProperty,
  type ObjectType,
} from "./objectTypes";
export {
  EFFECT_KINDS,
  OPERATION_KINDS,
  normalizeObjectAction,
  type EffectKind,
  type OperationKind,
  type ParameterType,
  type ActionEffect,
  type ActionOperation,
  type ActionParameter,
  type ActionValidation,
  type ObjectAction,
} from "./objectActions";
export { PROPERTY_TYPES, type PropertyType } from "./objectValues";
export { schemaChangeImpact, type ImpactSeverity, type SchemaChange, type SchemaImpact } from "./schemaImpact";
export { refreshReasoningQuietly, registerReasoningRefresh } from "./reasoning";
export { BINDING_NODE_LIMIT, bindExtractedInstances, bindingCandidates, type EntityBinding } from "./binding";
export {
  CREATE_INSTANCE_ACTION,
  applyLoggedEdits,
  editLogEntries,
  newInvocationId,
  objectEditHistory,
  writeEditLog,
  type AffectedObject,
  type EditLogEntry,
} from "./editLog";
export { followSourceChange } from "./sourceFollower";
export { reasonOntology, type ReasoningResult, type ReasonerOptions } from "./reasoner";
export { installReasoningRefresh, refreshOntologyReasoning, refreshOntologyReasoningQuietly } from "./refresh";
export { entityId, extractOntology, extractSchema, refineObjectType, slugOf, type ExtractionRequest, type ExtractionResult } from "./extraction";
export { collectRunInput, fileToken, textToken, type RunInput } from "./workList";
export { createOntologyRun, type OntologyRun, type OntologyRunState } from "./ontologyRun";
export { createSchemaRun, type SchemaRun, type SchemaRunState } from "./schemaRun";
export {
  listenForTestModel,
  ontologyRun,
  providerAnswering,
  schemaRun,
  setOntologyChangedListener,
  useOntologyRunState,
  useSchemaRunState,
  windowRunInput,
} from "./windowRuns";
export { graphDatabaseOpenings, useGraphDatabaseOpener, useGraphDatabaseOpenings } from "./opener";
export {
  CONTEXT_ENTITIES,
  createGraphContext,
  graphContext,
  loadOntologySnapshot,
  ontologyTerms,
  selectEntities,
  type ContextClient,
  type ContextEntity,
  type GraphContext,
  type GraphContextAnswer,
  type GraphContextRequest,
  type OntologySnapshot,
} from "./context";
export {
  DEFAULT_CONTEXT_BUDGET,
  contextBudget,
  contextFreshness,
  contributeOntologyContext,
  createOntologyContextBuilder,
  freshnessLine,
  ontologyContextBuilder,
  ontologyContextFor,
  packageContext,
  renderOntologyContext,
  unavailableContext,
  type BuildOptions,
  type ContextBudget,
  type ContextDoc,
  type OntologyContext,
  type OntologyContextBuilder,
} from "./ontologyContext";
export * from "./view";
export * from "./explorer";
export * from "./typeEditor";
export * from "./actionForm";
