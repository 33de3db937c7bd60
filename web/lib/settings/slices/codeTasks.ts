// Code tasks: the folder they work in and the pull request opened when one is done.
import { effectiveSwitches, switchesOf, trimmed, type SettingsSlice } from "../slice";

export interface CodeTaskSettings {
  autoCreatePrOnTaskDone?: boolean;
  codeTaskFolder?: string;
}

const SWITCHES = { autoCreatePrOnTaskDone: false };

export const codeTaskSettings: SettingsSlice<CodeTaskSettings, Required<Omit<CodeTaskSettings, "codeTaskFolder">> & Pick<CodeTaskSettings, "codeTaskFolder">> = {
  id: "codeTasks",
  keys: ["autoCreatePrOnTaskDone", "codeTaskFolder"],
  normalize(src) {
    const out: CodeTaskSettings = {};
    const folder = trimmed(src.codeTaskFolder);
    if (folder) out.codeTaskFolder = folder;
    return { ...out, ...switchesOf(src, SWITCHES) };
  },
  effective(s) {
    return { ...effectiveSwitches(s, SWITCHES), ...(s.codeTaskFolder ? { codeTaskFolder: s.codeTaskFolder } : {}) };
  },
};
