// The agent inbox's panel: the hub's "AI Advising" section mounts it embedded; it also stands alone.
export { InboxPanel, type InboxPanelProps, type InboxTab } from "./InboxPanel";
