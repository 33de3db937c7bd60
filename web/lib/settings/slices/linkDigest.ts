// The link digest: collecting the links of notes into a folder, and analysing them.
import { effectiveSwitches, normalizeFolderName, switchesOf, type SettingsSlice } from "../slice";

export interface LinkDigestSettings {
  linkDigestEnabled?: boolean;
  linkDigestFolder?: string;
  linkDigestAnalyze?: boolean;
}

export const DEFAULT_LINK_DIGEST_FOLDER = "링크 정리";
const SWITCHES = { linkDigestEnabled: false, linkDigestAnalyze: true };

export const linkDigestSettings: SettingsSlice<LinkDigestSettings, Required<LinkDigestSettings>> = {
  id: "linkDigest",
  keys: ["linkDigestEnabled", "linkDigestFolder", "linkDigestAnalyze"],
  normalize(src) {
    const out: LinkDigestSettings = {};
    const folder = normalizeFolderName(src.linkDigestFolder);
    if (folder) out.linkDigestFolder = folder;
    // the analysis switch is stored whenever it is a boolean
    return { ...out, ...switchesOf(src, SWITCHES, ["linkDigestAnalyze"]) };
  },
  effective(s) {
    return { ...effectiveSwitches(s, SWITCHES), linkDigestFolder: s.linkDigestFolder ?? DEFAULT_LINK_DIGEST_FOLDER };
  },
};
