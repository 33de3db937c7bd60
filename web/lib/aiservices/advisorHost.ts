// What the change advisor asks of the application: the workspace's AI call settings (credentials
// loaded first) and advisor switches, the mind map's sheets with its marker readers, and the
// comments its advice is written to.
import type { AdvisorHost } from "@/lib/agents";
import { coerceDiagram, markAdviceResolvedCandidates, readComments, upsertAdvisorComment, type CommentTarget } from "@/lib/comments";
import { readMindmapFile, topicPriority, topicStatus } from "@/lib/mindmap";
import { advisorSettings, callSettings, prepareCredentials, readAiSettings, readSettingsSlice } from "@/lib/settings";

export const advisorHostImpl: AdvisorHost = {
  async callSettings(root) {
    await prepareCredentials(root).catch(() => undefined);
    const settings = callSettings(readAiSettings(root));
    return settings.provider ? settings : null;
  },
  switches(root) {
    const s = readSettingsSlice(root, advisorSettings);
    return { enabled: s.changeAdvisorEnabled, webSearch: s.changeAdvisorWebSearch };
  },
  readMindmap: async (root, relPath) => (await readMindmapFile(root, relPath)).sheets,
  topicReaders: { status: (t) => topicStatus(t), priority: (t) => topicPriority(t) },
  comments: (root) => readComments(root),
  upsertAdvice(root, finding, target, now) {
    const diagram = coerceDiagram(finding.diagram) ?? undefined;
    const t: CommentTarget = target;
    return (
      upsertAdvisorComment(
        root,
        { text: finding.text, advice: finding.advice, ...(finding.subject ? { subject: finding.subject } : {}), ...(diagram ? { diagram } : {}) },
        t,
        now,
      ) !== null
    );
  },
  markResolvedCandidates: (root, keys, now) => markAdviceResolvedCandidates(root, keys, now),
};
