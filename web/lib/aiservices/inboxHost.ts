// What the agent inbox asks of the application: the workspace's AI call settings (credentials
// loaded from the keyring first) and the knowledge graph's figures for its heuristics.
import type { InboxHost, OntologyFigures } from "@/lib/agents";
import { graphClient } from "@/lib/graph";
import { agentSettings, callSettings, prepareCredentials, readAiSettings, readSettingsSlice } from "@/lib/settings";

async function ontologyFigures(root: string, docs: ReadonlyArray<{ relPath: string; token: string }>): Promise<OntologyFigures | null> {
  try {
    if (!(await graphClient.status()).connected) return null;
    await graphClient.open(root);
  } catch {
    return null;
  }
  const objects = await graphClient
    .ontologyStats(root)
    .then((s) => s.objects)
    .catch(() => 0);
  if (docs.length === 0) return { objects };
  try {
    const markers = new Map((await graphClient.listAnalyzedDocs(root, "ontology")).map((d) => [d.relPath, d.token]));
    const pendingDocs = docs.filter((d) => markers.get(d.relPath) !== d.token).length;
    return { objects, pendingDocs, analysedDocs: markers.size };
  } catch {
    return { objects };
  }
}

export const inboxHost: InboxHost = {
  async callSettings(root) {
    await prepareCredentials(root).catch(() => undefined);
    const settings = callSettings(readAiSettings(root));
    return settings.provider ? settings : null;
  },
  ontology: ontologyFigures,
  switches(root) {
    const s = readSettingsSlice(root, agentSettings);
    return {
      masterAgentEnabled: s.masterAgentEnabled,
      masterMemoryEnabled: s.masterMemoryEnabled,
      masterMemoryCompactContext: s.masterMemoryCompactContext,
      masterNotifySystem: s.masterNotifySystem,
      ...(s.masterAgentPersona ? { masterAgentPersona: s.masterAgentPersona } : {}),
      agentTaskPipelineEnabled: s.agentTaskPipelineEnabled,
      agentTaskAutoRun: s.agentTaskAutoRun,
      capabilityAutoRun: s.capabilityAutoRun,
    };
  },
};
