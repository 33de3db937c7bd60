// The change advisor (web search, inline comments) and automatic answers to comments.
import { effectiveSwitches, switchesOf, type SettingsSlice } from "../slice";

const SWITCHES = { changeAdvisorEnabled: true, changeAdvisorWebSearch: false, changeAdvisorInlineComments: false, commentAutoAnswer: true };

export type AdvisorSettings = Partial<Record<keyof typeof SWITCHES, boolean>>;

export const advisorSettings: SettingsSlice<AdvisorSettings, Required<AdvisorSettings>> = {
  id: "advisor",
  keys: Object.keys(SWITCHES) as (keyof typeof SWITCHES)[],
  normalize: (src) => switchesOf(src, SWITCHES),
  effective: (s) => effectiveSwitches(s, SWITCHES),
};
