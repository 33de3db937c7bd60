// What features show on a workspace tab, after its name (the git state's dot, for one).
import type { ComponentType } from "react";

import { byOrder, createRegistry } from "./registry";

export interface WorkspaceTabMarkProps {
  /** The workspace the tab stands for (its main root). */
  root: string;
}

export interface WorkspaceTabMark {
  id: string;
  order?: number;
  /** The mark; it may render nothing. */
  component: ComponentType<WorkspaceTabMarkProps>;
}

export const workspaceTabMarks = createRegistry<WorkspaceTabMark>(byOrder);

export function registerWorkspaceTabMark(mark: WorkspaceTabMark): () => void {
  return workspaceTabMarks.register(mark);
}
