// What the picture-in-picture window shows for a target: features register a view for the
// targets they take (a terminal session path, a document); the window shows the first that
// accepts its target.
import type { ComponentType } from "react";

import type { PipTarget } from "./role";

export interface PipView {
  id: string;
  accepts(target: PipTarget): boolean;
  component: ComponentType<{ target: PipTarget }>;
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
  return views.find((v) => v.accepts(target));
}
