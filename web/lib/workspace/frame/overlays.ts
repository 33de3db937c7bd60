// Views that float over the whole window (dialogs a feature opens from its own entries). The
// frame renders every registered overlay once, given the main folder of the open workspace; an
// overlay decides for itself when it shows anything.
import { type ComponentType, createElement, Fragment } from "react";

import { createRegistry, useRegistry } from "./registry";

export interface OverlayProps {
  /** The main folder of the open workspace. */
  root: string;
  isDesktop: boolean;
}

export interface FrameOverlay {
  id: string;
  component: ComponentType<OverlayProps>;
}

export const overlays = createRegistry<FrameOverlay>();

export function registerOverlay(overlay: FrameOverlay): () => void {
  return overlays.register(overlay);
}

/** Every registered overlay, for the frame to render once. */
export function FrameOverlays(props: OverlayProps) {
  const list = useRegistry(overlays);
  return createElement(Fragment, null, ...list.map((o) => createElement(o.component, { key: o.id, ...props })));
}
