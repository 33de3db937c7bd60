// Helpers for the component tests (test code only).
export { reactRoot, type ReactRoot } from "./reactRoot";
