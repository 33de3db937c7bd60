// The agent hub's views and the agents feature's one contribution to the window.
import "./hub.css";

export { contributeAgents, AGENTS_ENTRY } from "./contribute";
export { AgentHub } from "./AgentHub";
export { AgentHubHost } from "./AgentHubHost";
export { closeHub, followRoot, openHub, revealItem, showSection, toggleHub, useHubState, type SectionId } from "./hubState";
