// The workspace's marks: favourites (mirrored to the workspace), recents (this device, per
// workspace) and bookmarks (this device, across workspaces), kept right by the frame's fan-out.
export * from "./refs";
export * from "./recents";
export * from "./favorites";
export * from "./bookmarks";
export * from "./open";
