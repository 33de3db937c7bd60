// The AI services' contributions: the HTTP clients as the model service's provider (the graph's
// ontology and schema runs and every other model call go through it), the mind map's
// "Find related items" on the workspace's chat profile, and the document tools' chat tab (its
// invitation for now).
import { httpProvider, registerProvider } from "@/lib/ai";
import { registerMindmapAi } from "@/lib/mindmap";
import { callSettings, prepareCredentials, readAiSettings } from "@/lib/settings";
import { registerDocumentToolTab } from "@/lib/workspace";

import { find } from "./find";

let made: Array<() => void> | null = null;

/** Registers the AI services once; answers the function that takes them out again (for tests). */
export function contributeAi(): () => void {
  made ??= [
    registerProvider(httpProvider),
    registerDocumentToolTab({ id: "chat", labelKey: "workspace.chat.aria", order: 20, emptyKey: "chat.empty.title" }),
    registerMindmapAi({
      id: "ai-services",
      suggestRefs: async (root, request) => {
        // the keys are in the credential store: loaded before the profile is read
        await prepareCredentials(root).catch(() => undefined);
        return find(callSettings(readAiSettings(root)), request);
      },
    }),
  ];
  return () => {
    made?.forEach((off) => off());
    made = null;
  };
}
