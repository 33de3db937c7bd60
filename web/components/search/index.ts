// The search views: the workspace search modal, the find bar, and what they contribute to the frame.
export { contributeSearch } from "./contribute";
export { GlobalSearchModal, type GlobalSearchModalProps } from "./GlobalSearchModal";
export { FindBar, type FindBarProps } from "./FindBar";
