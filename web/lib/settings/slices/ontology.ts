// The ontology extraction's exclusions: source code, and folders of the workspace.
import { effectiveSwitches, normalizeRelativePath, switchesOf, unique, type SettingsSlice } from "../slice";

export interface OntologyExclusions {
  ontologyExcludeCode?: boolean;
  ontologyExcludeFolders?: string[];
}

const SWITCHES = { ontologyExcludeCode: false };

export const ontologyExclusions: SettingsSlice<OntologyExclusions, Required<OntologyExclusions>> = {
  id: "ontology",
  keys: ["ontologyExcludeCode", "ontologyExcludeFolders"],
  normalize(src) {
    const out: OntologyExclusions = {};
    const paths = Array.isArray(src.ontologyExcludeFolders)
      ? unique(src.ontologyExcludeFolders.map(normalizeRelativePath).filter((p): p is string => p != null))
      : [];
    if (paths.length) out.ontologyExcludeFolders = paths;
    return { ...out, ...switchesOf(src, SWITCHES) };
  },
  effective: (s) => ({ ...effectiveSwitches(s, SWITCHES), ontologyExcludeFolders: s.ontologyExcludeFolders ?? [] }),
};
