export { IslandWindow } from "./IslandWindow";
export { contributeIsland } from "./contribute";
