// Panels that features place in the window's body beside the main area (getting started, for
// one). The frame renders every registered panel while a workspace is open; each panel decides
// for itself when it shows anything.
import type { ComponentType } from "react";

import { byOrder, createRegistry } from "./registry";

export interface BodyPanelProps {
  /** The open workspace's main root. */
  root: string;
  isDesktop: boolean;
}

export interface BodyPanel {
  id: string;
  /** The place among the body panels, left to right. */
  order?: number;
  component: ComponentType<BodyPanelProps>;
}

export const bodyPanels = createRegistry<BodyPanel>(byOrder);

export function registerBodyPanel(panel: BodyPanel): () => void {
  return bodyPanels.register(panel);
}
