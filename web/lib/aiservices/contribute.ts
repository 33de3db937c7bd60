// The AI services' contributions: the HTTP clients as the model service's provider (the graph's
// ontology and schema runs and every other model call go through it), and the mind map's
// "Find related items" on the workspace's chat profile, the documents' AI edits and the git views'
// AI drafts.
import { httpProvider, registerProvider } from "@/lib/ai";
import { registerGitWriters } from "@/lib/git";
import { registerMindmapAi } from "@/lib/mindmap";
import { callSettings, prepareCredentials, readAiSettings } from "@/lib/settings";
import { registerAiRewrite } from "@/lib/workspace";

import { find } from "./find";
import { aiRewrite, gitWriters } from "./textTasks";

let made: Array<() => void> | null = null;

/** Registers the AI services once; answers the function that takes them out again (for tests). */
export function contributeAi(): () => void {
  made ??= [
    registerProvider(httpProvider),
    registerMindmapAi({
      id: "ai-services",
      suggestRefs: async (root, request) => {
        // the keys are in the credential store: loaded before the profile is read
        await prepareCredentials(root).catch(() => undefined);
        return find(callSettings(readAiSettings(root)), request);
      },
    }),
    registerAiRewrite(aiRewrite),
    registerGitWriters(gitWriters),
  ];
  return () => {
    made?.forEach((off) => off());
    made = null;
  };
}
