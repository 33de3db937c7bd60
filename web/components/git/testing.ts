// For test pages: the git window itself, which the application loads only on first use.
export { GitFullView } from "./window/GitFullView";
