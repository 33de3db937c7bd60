// The agent hub's views.
export { InboxPanel, type InboxPanelProps, type InboxTab } from "./inbox";
