export * from "./record";
export * from "./identity";
export * from "./registry";
export * from "./folderKind";
export * from "./hooks";
export { newId } from "./ids";
export * from "./panelState";
export * from "./analyzer";
