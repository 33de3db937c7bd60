export { contributeShares } from "./contribute";
export { ShareDialog } from "./ShareDialog";
export { ShareManager } from "./ShareManager";
