// The activity bar's buttons beyond the frame's own (Files, and the sidebar's reopen button).
// "top" entries sit under Files; "rail" entries form the group the user orders and hides in
// the settings (their id is the key the stored order and visibility use, their `order` the
// default place); "bottom" entries sit at the foot above the sidebar button.
import type { ComponentType } from "react";

import { arrangeRail, railShown, readRailOrder, readRailVisibility, type RailVisibility } from "../store/panels";
import { byOrder, createRegistry } from "./registry";

export interface ActivityEntry {
  id: string;
  group: "top" | "rail" | "bottom";
  /** The place within its group; in "rail" the default place, before the stored order. */
  order?: number;
  /** The dictionary key of the button's title and label. */
  labelKey: string;
  /** "rail" only: the dictionary key of its row in the settings (`labelKey` unless given). */
  railLabelKey?: string;
  /** "rail" only: the user cannot hide it. */
  alwaysShown?: boolean;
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
  /** A count shown on the button ("99+" above 99); none at 0. */
  badge?: number;
  /** The dictionary key of a title that stands in place of the label's (the label stays the button's name). */
  titleKey?: string;
  /** A modifier of the button's class, "orv-activitybar__btn--<mark>" (a live state: recording). */
  mark?: string;
}

export const activityEntries = createRegistry<ActivityEntry>(byOrder);

export function registerActivityEntry(entry: ActivityEntry): () => void {
  return activityEntries.register(entry);
}

/** The "rail" entries in the user's order (registered order first, placed by the stored order). */
export function arrangedRail(entries: readonly ActivityEntry[], order: readonly string[] = readRailOrder()): ActivityEntry[] {
  const inGroup = entries.filter((e) => e.group === "rail").sort(byOrder);
  const ids = arrangeRail(
    inGroup.map((e) => e.id),
    order,
  );
  return ids.map((id) => inGroup.find((e) => e.id === id)!);
}

/** Whether a "rail" entry shows by the stored visibility. */
export function railEntryShown(entry: ActivityEntry, visibility: RailVisibility): boolean {
  return entry.alwaysShown === true || railShown(visibility, entry.id);
}

/** The entries of a group as shown: "rail" ones by the stored order, without the hidden ones. */
export function activityGroup(
  entries: readonly ActivityEntry[],
  group: ActivityEntry["group"],
  order: readonly string[] = readRailOrder(),
  visibility = readRailVisibility(),
): ActivityEntry[] {
  if (group !== "rail") return entries.filter((e) => e.group === group);
  return arrangedRail(entries, order).filter((e) => railEntryShown(e, visibility));
}
