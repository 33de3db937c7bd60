// The AI services' contributions: the HTTP clients as the model service's provider (the graph's
// ontology and schema runs and every other model call go through it), and the mind map's
// "Find related items" on the workspace's chat profile, and the mind-map codec of the assistant's
// mind-map tools.
import { httpProvider, provideMindmapCodec, registerProvider } from "@/lib/ai";
import { assistantMindmapCodec, registerMindmapAi } from "@/lib/mindmap";
import { callSettings, prepareCredentials, readAiSettings } from "@/lib/settings";

import { find } from "./find";

let made: Array<() => void> | null = null;

/** Registers the AI services once; answers the function that takes them out again (for tests). */
export function contributeAi(): () => void {
  made ??= [
    registerProvider(httpProvider),
    provideMindmapCodec(assistantMindmapCodec),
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
