export * from "./role";
export * from "./openPip";
export * from "./pipViews";
