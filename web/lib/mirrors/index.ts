// The mirrors of the workspace into its graph: the agent hub's team graph and the references
// between documents, hub records and personal data, with the dangling references they reveal.
export { hashText32, hashText64 } from "@/lib/hash";
export { documentResourceId, entityResourceId, referenceOccurrenceId, documentKind, normalizeRefPath } from "./ids";
export * from "./inputs";
export { buildAgentGraph, isWorkspacePath, type AgentGraph, type AgentGraphEdge, type AgentGraphNode } from "./agentGraph";
export {
  buildReferenceProjection,
  collectReferences,
  completeLinkTarget,
  normalizeReferenceProjection,
  type RawProjection,
  type ReferenceOccurrence,
  type ReferenceProjection,
  type ReferenceResource,
} from "./projection";
export { agentGraphSignature, referenceSignature, type RootQueryState } from "./signature";
export { createMirrorScheduler, MIRROR_DELAY_MS, type MirrorScheduler } from "./schedule";
export { agentMirrorChanged, referenceMirrorChanged, type MirrorClient, type ReferenceChange } from "./mirror";
export { EMPTY_RECORDS, gatherReferenceInputs, type ReferenceRecords } from "./gather";
export { collectRecordsPart, projectionRoots, type RecordsPart } from "./recordsPart";
export { contributePendingReferenceSources, pendingReferenceSources } from "./pendingSources";
export { referenceMirrorUpdate } from "./update";
export { useAgentGraphMirror, useReferenceMirror, danglingQuery, type ReferenceMirrorSources } from "./hooks";
