// The settings dialog's sections: each feature registers its own (a tab of the dialog) with the
// view that edits its settings; the dialog lists them by order.
import type { ComponentType } from "react";

import { byOrder, createRegistry } from "@/lib/workspace";

/** What the dialog hands each section's view. */
export interface SettingsTabProps {
  /** The main folder of the open workspace. */
  root: string;
  isDesktop: boolean;
  /** Shows another section by its id. */
  goTo(section: string): void;
}

/** The tabs' props under their shorter name. */
export type TabProps = SettingsTabProps;

export interface SettingsSection {
  id: string;
  /** The dictionary key of its tab's label. */
  labelKey: string;
  /** Its place among the tabs, top to bottom. */
  order: number;
  component: ComponentType<SettingsTabProps>;
}

export const settingsSections = createRegistry<SettingsSection>(byOrder);

export function registerSettingsSection(section: SettingsSection): () => void {
  return settingsSections.register(section);
}
