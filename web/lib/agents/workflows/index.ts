export * from "./flowchart";
export * from "./model";
export * from "./store";
