"use client";

// What the settings subsystem keeps in the window: the settings file's synchronisation for the
// main folder, the credentials loaded (and legacy clear copies moved) for it, the tree's spacing
// and font size handed to the sidebar, and the dialog while it is open.
import { useEffect } from "react";

import {
  prepareCredentials,
  SETTINGS_APPLIED,
  closeSettings,
  treeAppearanceVars,
  useSettingsDialog,
  useSettingsSync,
  useTreeFont,
  useTreeSpacing,
} from "@/lib/settings";
import { subscribeStoreChange } from "@/lib/client";
import type { BodyPanelProps } from "@/lib/workspace";

import { SettingsModal } from "./SettingsModal";
import "./settings.css";

function useTreeAppearance() {
  const [spacing] = useTreeSpacing();
  const [font] = useTreeFont();
  useEffect(() => {
    const style = document.documentElement.style;
    const vars = treeAppearanceVars(spacing, font);
    for (const [name, value] of Object.entries(vars)) style.setProperty(name, value);
    return () => Object.keys(vars).forEach((name) => style.removeProperty(name));
  }, [spacing, font]);
}

export function SettingsHost({ root, isDesktop }: BodyPanelProps) {
  const dialog = useSettingsDialog();
  useSettingsSync(root);
  useTreeAppearance();
  // (the synchroniser prepares them before its first pull; a copy applied from the file may name
  // profiles whose keys the session has not read yet)
  useEffect(() => {
    void prepareCredentials(root);
    return subscribeStoreChange(SETTINGS_APPLIED, root, () => void prepareCredentials(root));
  }, [root]);
  if (!dialog.open) return null;
  return <SettingsModal root={root} isDesktop={isDesktop} initialTab={dialog.tab} onClose={closeSettings} />;
}
