// Background work that features keep running while a workspace is open (opening its graph
// database, mirrors into it): components that render nothing, mounted once in the window for
// the open workspace's main root.
import type { ComponentType } from "react";

import type { BodyPanelProps } from "./bodyPanels";
import { createRegistry } from "./registry";

export interface FrameService {
  id: string;
  component: ComponentType<BodyPanelProps>;
}

export const frameServices = createRegistry<FrameService>();

export function registerFrameService(service: FrameService): () => void {
  return frameServices.register(service);
}
