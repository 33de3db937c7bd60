// The CLI agents' usage meters: records, queries and the views' formatters.
export * from "./types";
export * from "./format";
export * from "./map";
export * from "./queries";
