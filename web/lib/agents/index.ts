// The agent hub's records: the team and the goals of a workspace, their readers (which repair
// what the synchronised `.orvane` files and local copies hold) and their stores.
export * from "./team";
export * from "./goals";
export * from "./hooks";
export { agentReferenceSources, contributeAgents } from "./references";
