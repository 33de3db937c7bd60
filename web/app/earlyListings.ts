// Imported first by the workspace window's bundle: the sidebar's listings are asked for once the
// workspace's own modules are in, before the views' modules are evaluated.
import { askSidebarListingsEarly } from "@/lib/workspace";

askSidebarListingsEarly();
