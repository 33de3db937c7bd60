// The mind map's automatic links to the workspace's notes.
import { effectiveSwitches, switchesOf, type SettingsSlice } from "../slice";

const SWITCHES = { mindmapAutoLinkEnabled: false };

export type MindmapSettings = Partial<Record<keyof typeof SWITCHES, boolean>>;

export const mindmapSettings: SettingsSlice<MindmapSettings, Required<MindmapSettings>> = {
  id: "mindmap",
  keys: ["mindmapAutoLinkEnabled"],
  normalize: (src) => switchesOf(src, SWITCHES),
  effective: (s) => effectiveSwitches(s, SWITCHES),
};
