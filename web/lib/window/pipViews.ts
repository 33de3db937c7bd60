// What the picture-in-picture window shows for a target: features register a view for the
// targets they take (a terminal session path, a web page, the sticky note); the window shows the
// first that accepts its target, else the first fallback view (any document) that does.
import type { ComponentType } from "react";

import type { PipTarget } from "./role";

export interface PipView {
  id: string;
  accepts(target: PipTarget): boolean;
  component: ComponentType<{ target: PipTarget }>;
  /** The view draws the whole window itself, without the window's title bar. */
  bare?: boolean;
  /** Taken only when no other view accepts the target. */
  fallback?: boolean;
}

const views: PipView[] = [];

export function registerPipView(view: PipView): () => void {
  views.push(view);
  return () => {
    const at = views.indexOf(view);
    if (at >= 0) views.splice(at, 1);
  };
}

export function pipViewFor(target: PipTarget): PipView | undefined {
  return views.find((v) => !v.fallback && v.accepts(target)) ?? views.find((v) => v.fallback && v.accepts(target));
}
