// Reviews: periodic ones, one when a mind map changes, with web search and instances.
import { effectiveSwitches, switchesOf, type SettingsSlice } from "../slice";

const SWITCHES = { reviewPeriodic: false, reviewMindmapOnChange: false, reviewWebSearch: false, reviewAutoInstances: true };

export type ReviewSettings = Partial<Record<keyof typeof SWITCHES, boolean>>;

export const reviewSettings: SettingsSlice<ReviewSettings, Required<ReviewSettings>> = {
  id: "review",
  keys: Object.keys(SWITCHES) as (keyof typeof SWITCHES)[],
  normalize: (src) => switchesOf(src, SWITCHES),
  effective: (s) => effectiveSwitches(s, SWITCHES),
};
