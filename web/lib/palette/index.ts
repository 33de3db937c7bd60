// The command palette and quick open: the fuzzy score, quick open's ranking, the commands drawn
// from the frame's actions, and which palette is open.
export * from "./fuzzy";
export * from "./quickOpen";
export * from "./commands";
export * from "./store";
export * from "./notes";
export * from "./actions";
