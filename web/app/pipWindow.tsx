// The picture-in-picture window's bundle: the features' contributions, and the window's frame
// over the view registered for its target.
import { contributeAll } from "./contributions";

contributeAll();

export { PipWindow } from "@/components/pip";
