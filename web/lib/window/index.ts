export * from "./role";
export * from "./openPip";
