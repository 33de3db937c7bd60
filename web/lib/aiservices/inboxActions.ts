// What the inbox's accepted cards use of the application: the task queue of the background runs,
// the settings' switches and dialog, the ontology run over the workspace's documents with the
// graph view, and the direct creation of an ontology instance.
import type { InboxActionHost } from "@/lib/agents";
import { createObjectInstance, ontologyRun, openGraphView, windowRunInput } from "@/lib/graph";
import { agentSettings, openSettings, readSettingsSlice } from "@/lib/settings";
import { workspaceQueries } from "@/lib/workspace";

import { queueTaskStart } from "./taskRuns";

export const inboxActionHost: InboxActionHost = {
  queueTask: queueTaskStart,
  pipelineEnabled: (root) => readSettingsSlice(root, agentSettings).agentTaskPipelineEnabled,
  async startOntology(root) {
    const [index, files] = await Promise.all([
      Promise.resolve()
        .then(() => workspaceQueries.linkIndex(root).queryFn())
        .catch(() => null),
      Promise.resolve()
        .then(() => workspaceQueries.fileList(root).queryFn())
        .catch(() => null),
    ]);
    const input = windowRunInput(root, index, files);
    if (input.notes.length === 0 && input.files.length === 0) return false;
    void ontologyRun()
      .start(input)
      .catch(() => undefined);
    return true;
  },
  openGraph: openGraphView,
  openSettings: (section) => openSettings(section),
  async createObject(root, instance) {
    const result = await createObjectInstance(root, instance);
    return result.ok;
  },
};
