// The assistant's tools: the catalogue, the offering rules, the one executor and the effects of its
// results. The tools this face runs join the one tool registry here, beside the features' own (the
// knowledge graph's object tools), so that the registry lists and runs every tool.
import { calendarKeys } from "@/lib/calendar";
import { contactsKeys } from "@/lib/contacts";
import { reminderKeys } from "@/lib/reminders";

import { TOOL_DECLARATIONS } from "./catalogue";
import { registerToolRefresh } from "./effects";
import { executeAssistantTool } from "./execute";
import { registerTool } from "./registry";
import { provideWebAccess } from "./web";
import { readPage } from "../web/pages";
import { webSearch } from "../web/search";

// web_search and web_fetch go through the face's own web functions.
provideWebAccess({ webSearch, readPage });

// A reminder, calendar or contact tool that changed the store refreshes every query of that data.
registerToolRefresh("reminders", (client) => void client.invalidateQueries({ queryKey: reminderKeys.all }));
registerToolRefresh("calendar", (client) => void client.invalidateQueries({ queryKey: calendarKeys.all }));
registerToolRefresh("contacts", (client) => void client.invalidateQueries({ queryKey: contactsKeys.all }));

for (const declaration of TOOL_DECLARATIONS) {
  registerTool({
    ...declaration,
    run: async (root, args) => {
      const { content, isError, ...effects } = await executeAssistantTool(root, {
        id: "",
        name: declaration.name,
        arguments: args as Record<string, unknown>,
      });
      return { ...effects, text: content, error: isError === true };
    },
  });
}

export * from "./catalogue";
export { applyToolEffects, rebasePath, registerToolRefresh, type EffectHost, type RefreshKind } from "./effects";
export { executeAssistantTool, NO_OBJECT_API, notYetAvailable } from "./execute";
export { provideHubTools, unavailable, type HubToolRunner } from "./hub";
export { contactMatches, NO_STICKY_NOTE, provideStickyNote } from "./personal";
export { provideMindmapCodec, NO_MINDMAP_CODEC, type MindDocument, type MindmapCodec, type MindSheet, type MindTopic } from "./mindmap";
export { cliToolList, toolsFor, type ToolConversation, type ToolProvider } from "./offer";
export { registerTool, runTool, subscribeTools, toolSpecs, type AiTool, type ToolAnswer } from "./registry";
export type { AssistantToolResult, StickyNoteItem, ToolContext, ToolEffects } from "./types";
export { provideWebAccess, UNTRUSTED, type WebAccess, type WebHit } from "./web";
export { isSecretNote, searchableOf, searchLimit } from "./workspace";
