// The slices of the features whose settings the settings dialog edits today, registered with the
// store when the settings load. A feature built later registers its own slice beside its code.
import { registerSettingsSlice } from "../slice";

import { advisorSettings } from "./advisor";
import { agentSettings } from "./agent";
import { attachmentSettings } from "./attachments";
import { codeTaskSettings } from "./codeTasks";
import { discordSettings } from "./discord";
import { linkDigestSettings } from "./linkDigest";
import { mindmapSettings } from "./mindmap";
import { ontologyExclusions } from "./ontology";
import { reviewSettings } from "./review";
import { todoSettings } from "./todo";

for (const slice of [
  attachmentSettings,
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
export * from "./agent";
export * from "./attachments";
export * from "./codeTasks";
export * from "./discord";
export * from "./linkDigest";
export * from "./mindmap";
export * from "./ontology";
export * from "./review";
export * from "./todo";
