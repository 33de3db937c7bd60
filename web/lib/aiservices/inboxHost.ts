// What the agent inbox asks of the application: the workspace's AI call settings (credentials
// loaded from the keyring first), the knowledge graph's figures for its heuristics, and for its
// panel the memory-context switch of the workspace's settings.
import type { InboxHost, MemoryContextSetting, OntologyFigures } from "@/lib/agents";
import { subscribeStoreChange } from "@/lib/client";
import { graphClient, textToken } from "@/lib/graph";
import {
  SETTINGS_APPLIED,
  SETTINGS_CHANGED,
  agentSettings,
  callSettings,
  prepareCredentials,
  readAiSettings,
  readSettingsSlice,
  setSettingsSlice,
} from "@/lib/settings";

async function ontologyFigures(root: string, docs: ReadonlyArray<{ relPath: string; text: string }>): Promise<OntologyFigures | null> {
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
    const pendingDocs = docs.filter((d) => markers.get(d.relPath) !== textToken(d.text)).length;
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
};

export const memoryContextSetting: MemoryContextSetting = {
  read: (root) => readSettingsSlice(root, agentSettings).masterMemoryCompactContext,
  write: (root, compact) => void setSettingsSlice(root, agentSettings, { masterMemoryCompactContext: compact }),
  subscribe(root, listener) {
    const offs = [SETTINGS_CHANGED, SETTINGS_APPLIED].map((name) => subscribeStoreChange(name, root, listener));
    return () => offs.forEach((off) => off());
  },
};
