export * from "./codec";
export * from "./frontMatter";
export * from "./hash";
export * from "./names";
export * from "./sidecar";
export * from "./attachments";
export * from "./title";
