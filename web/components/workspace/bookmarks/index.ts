export { contributeBookmarks } from "./contribute";
export { BookmarksPopover, type BookmarksPopoverProps } from "./BookmarksPopover";
