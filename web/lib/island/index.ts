// The island: its status record and reading rules, the window's geometry, the usage and
// reminder figures it shows, and the main window's publisher of the status.
export * from "./status";
export * from "./geometry";
export * from "./usage";
export * from "./reminders";
export * from "./publisher";
