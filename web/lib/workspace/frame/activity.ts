// The activity bar's buttons beyond the frame's own (Files, and the sidebar's reopen button).
// "top" entries sit under Files; "rail" entries form the group the user orders and hides in
// the settings (their id is the rail key the stored order and visibility use); "bottom" entries
// sit at the foot above the sidebar button.
import type { ComponentType } from "react";

import { cleanRailOrder, readRailOrder, readRailVisibility, visibleRailKeys, type RailKey } from "../store/panels";
import { byOrder, createRegistry } from "./registry";

export interface ActivityEntry {
  id: string;
  group: "top" | "rail" | "bottom";
  /** The place within "top" and "bottom"; in "rail" the stored order decides. */
  order?: number;
  /** The dictionary key of the button's title and label. */
  labelKey: string;
  /** The icon's shapes, drawn inside the bar's 20 × 20 stroked SVG. */
  Icon: ComponentType;
  /** A React hook: whether the entry's view is showing (the button reads as pressed). */
  useActive?(): boolean;
  /** A React hook: whether the button shows at all, what its title adds and its dot. */
  useState?(): ActivityEntryState;
  /** Called with the button, for entries that open a menu beside it. */
  run(anchor?: HTMLElement): void;
}

export interface ActivityEntryState {
  hidden?: boolean;
  /** Appended to the label in the button's title. */
  titleSuffix?: string;
  dot?: "attention" | "static" | null;
}

export const activityEntries = createRegistry<ActivityEntry>(byOrder);

export function registerActivityEntry(entry: ActivityEntry): () => void {
  return activityEntries.register(entry);
}

/** The entries of a group as shown: "rail" ones by the stored order, without the hidden ones. */
export function activityGroup(
  entries: readonly ActivityEntry[],
  group: ActivityEntry["group"],
  order: readonly RailKey[] = readRailOrder(),
  visibility = readRailVisibility(),
): ActivityEntry[] {
  const inGroup = entries.filter((e) => e.group === group);
  if (group !== "rail") return inGroup;
  const shown = visibleRailKeys(cleanRailOrder(order), visibility);
  return shown.map((key) => inGroup.find((e) => e.id === key)).filter((e): e is ActivityEntry => e != null);
}
