// The agent inbox: suggestion cards with their evidence, merged across producers, runs and
// devices; the inbox analysis; the store and its views' hooks.
export * from "./model";
export * from "./gate";
export * from "./heuristics";
export * from "./analysis";
export * from "./snapshot";
export * from "./store";
export * from "./service";
export * from "./hooks";
export { provideInboxHost, inboxHost, agentSwitches, DEFAULT_SWITCHES, type AgentSwitches, type InboxHost, type OntologyFigures } from "./host";
export { contributeInbox, startInbox } from "./contribute";
export { inboxDiagramMermaid, provideInboxDiagramView, useInboxDiagramView, type DiagramViewProps } from "./panelHost";
export * from "./actions";
export * from "./masterCycle";
export * from "./masterService";
export * from "./workspaceAnalysis";
export * from "./screening";
