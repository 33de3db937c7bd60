// The sticky note: its payload, its two local stores, the operations of its views and the
// assistant's operations on its own notes.
export * from "./payload";
export * from "./store";
export * from "./ops";
export * from "./icons";
export { stickyNoteHost } from "./assistant";
