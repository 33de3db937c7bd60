export * from "./cadence";
export * from "./cron";
export * from "./store";
