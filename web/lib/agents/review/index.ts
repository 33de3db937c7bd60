// The AI review of one note, reminder, task or mind map (sheet or node).
export * from "./model";
export * from "./prompt";
export * from "./surfaces";
export * from "./engine";
export * from "./manual";
export { focusReviewDialog } from "./planDialog";
