// The slices of the settings that the dialog's own sections edit, registered with the store when
// the settings load; each names the feature it belongs to and moves beside that feature's code
// with its section. A feature registers its own slice from its folder (the editor's attachment
// folders, for one).
import { registerSettingsSlice } from "../slice";

import { advisorSettings } from "./advisor";
import { agentSettings } from "./agent";
import { codeTaskSettings } from "./codeTasks";
import { discordSettings } from "./discord";
import { linkDigestSettings } from "./linkDigest";
import { mindmapSettings } from "./mindmap";
import { ontologyExclusions } from "./ontology";
import { reviewSettings } from "./review";
import { todoSettings } from "./todo";

for (const slice of [
  todoSettings,
  linkDigestSettings,
  discordSettings,
  codeTaskSettings,
  agentSettings,
  advisorSettings,
  reviewSettings,
  mindmapSettings,
  ontologyExclusions,
])
  registerSettingsSlice(slice as never);

export * from "./advisor";
export * from "./attachments";
export * from "./agent";
export * from "./codeTasks";
export * from "./discord";
export * from "./linkDigest";
export * from "./mindmap";
export * from "./ontology";
export * from "./review";
export * from "./todo";
