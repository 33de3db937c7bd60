// The focus agenda ("Do now"): its items and scoring, the device's store, the run with its
// schedule and notification, "Edit with AI" for reminders, and the plan dialog's requests.
export * from "./model";
export * from "./store";
export * from "./run";
export * from "./plan";
export * from "./edit";
export * from "./dialog";
export * from "./service";
export { provideFocusHost, focusHost, type FocusHost } from "./host";
export * from "./screen";
