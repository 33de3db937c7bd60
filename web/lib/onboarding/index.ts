// Getting started: the onboarding record, the steps with their checks and progress, when the
// panel opens by itself, the agent CLIs' detection and the automatic AI default.
export * from "./record";
export * from "./steps";
export * from "./rules";
export * from "./ai";
export * from "./cli";
export * from "./autoDefault";
export * from "./panel";
