// The AI face's views: the agents' usage chips and panels.
export { usageItem, UsagePanel, type AgentSessionView, type UsageChipData, type UsageSessions } from "./UsageItem";
export { chipAccessibleName, chipView, panelNote, rowViews, tooltipLines, updatedText } from "./usageView";
