// The workspace window's bundle: the frame with every subsystem's contributions.
import { contributeAll } from "./contributions";

contributeAll();

export { Workspace } from "@/components/workspace";
