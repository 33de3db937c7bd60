// The master agent: its memory, the pieces every hub prompt shares, the ontology block's port and
// the recommendations of team members, goals and tasks.
export * from "./memory";
export * from "./hooks";
export * from "./prompts";
export * from "./ontology";
export * from "./recommend";
export { contributeMaster } from "./contribute";
