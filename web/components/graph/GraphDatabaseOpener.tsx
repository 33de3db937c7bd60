"use client";

import type { BodyPanelProps } from "@/lib/workspace";
import { useGraphDatabaseOpener } from "@/lib/graph";

/** Opens the open workspace's graph database on the desktop; shows nothing. */
export function GraphDatabaseOpener({ root, isDesktop }: BodyPanelProps) {
  useGraphDatabaseOpener(root, isDesktop);
  return null;
}
