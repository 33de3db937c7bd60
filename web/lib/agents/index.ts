// The agent hub's records: the team, goals, tasks and decisions of a workspace (synchronised
// `.orvane` files), its activity log (a file of its own synchronisation) and the device's AI run
// log; their readers, which repair what files and local copies hold, their stores and operations.
export * from "./team";
export * from "./goals";
export * from "./tasks";
export * from "./decisions";
export * from "./activity";
export * from "./runLog";
export * from "./hooks";
export * from "./schedules";
export * from "./workflows";
export * from "./skills";
export * from "./runner";
export { hubChatKey, provideHubChat, useHubChat, type HubChatContext, type HubChatProps } from "./hubChat";
export { HUB_LIST_CAP, hubToolRunner, toolCadence, type ProfileSource, type ToolProfile } from "./assistantTools";
export * from "./tasks/index";
export * from "./goals/index";
export * from "./hubSeams";
export { followHref, followPath, followPaths, isWebAddress, normalizeDocPath } from "./paths";
export { resultDocumentIndex, type ResultDocEntry } from "./resultDocs";
export { agentReferenceSources } from "./references";
export { contributeAgents, hubRunLog } from "./contribute";
export * from "./master";
export * from "./inbox";
export * from "./research";
export * from "./context";
export * from "./review";
export * from "./answers";
export { hubAutomation, provideHubAutomation, useHubAutomation, type HubAutomation } from "./hubAutomation";
export * from "./focus";
export * from "./digest";
export * from "./trend";
export * from "./advisor/service";
export * from "./advisor";
