// The workspace window's bundle: the frame with every subsystem's contributions. The sidebar's
// listings are asked for first (earlyListings), so that they travel while the rest is set up.
import "./earlyListings";

import { contributeAll } from "./contributions";

contributeAll();

export { Workspace } from "@/components/workspace";
