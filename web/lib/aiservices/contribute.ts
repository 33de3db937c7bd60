// The AI services' contributions: the HTTP clients as the model service's provider (the graph's
// ontology and schema runs and every other model call go through it), the mind map's
// "Find related items" on the workspace's chat profile, the mind-map codec of the assistant's
// mind-map tools, the runner of its skills and agent-screen tools (over the hub's stores and the
// workspace's AI profiles), the agents' usage chips in the status bar (which list the agents'
// terminal sessions), the documents' AI edits, the git views' AI drafts and questions, and the AI chat:
// its panel on the right side (the workspace chat and the global chat), the document tools' chat
// tab, the agent hub's chat column, the status bar's chat chip, the rail's global chat, the
// workspace tabs' busy marks while a conversation runs, and its context (the master's persona
// and memory, the ontology, the Sticky Note's hot items, the activity log); the hub's background task runs (the runner, the
// pull-request watcher, the permission prompts' chip), the master's goal runs (the orchestrator,
// its background loop and the desktop's start-up), the agent inbox's host (the workspace's AI
// settings and the graph's figures), the change advisor's host (settings, mind maps, comments) and its panel's diagram view and memory-context switch.
import { useSyncExternalStore } from "react";

import { hubToolRunner, provideHubHost, provideHubProfiles, provideHubRunLogs, provideInboxActionHost, provideInboxDiagramView, provideInboxHost, provideMemoryContextSetting } from "@/lib/agents";
import { provideFocusHost, provideTrendHost } from "@/lib/agents";
import { provideAdvisorHost } from "@/lib/agents";
import { httpProvider, provideChatContext, provideHubTools, provideMindmapCodec, registerProvider, subscribeChat } from "@/lib/ai";
import { usageItem, type AgentSessionView, type UsageSessions } from "@/components/ai";
import {
  AgentHubChat,
  askChat,
  CHAT_SIDE,
  chatItem,
  ChatSideBar,
  DocumentChat,
  GlobalChatIcon,
  permissionsItem,
  runningChatRoots,
  toggleChat,
  useGlobalChatActive,
} from "@/components/aiservices";
import { provideHubChat } from "@/lib/agents";
import { registerGitAskChat, registerGitWriters } from "@/lib/git";
import { assistantMindmapCodec, registerMindmapAi } from "@/lib/mindmap";
import { MermaidBlock } from "@/components/viewers";
import { callSettings, memoryContextSetting, prepareCredentials, readAiSettings } from "@/lib/settings";
import { agentTerminals, openSessionRecord, sessionRegistry } from "@/lib/terminal";
import {
  registerActivityEntry,
  registerAiRewrite,
  registerDocumentToolTab,
  registerSideBar,
  registerStatusItem,
  registerWorkspaceBusy,
} from "@/lib/workspace";

import { chatContextSource } from "./chat/context";
import { find } from "./find";
import { hubProfiles } from "./hubTools";
import { contributeGoalRuns } from "./goalRuns";
import { contributeTaskRuns } from "./taskRuns";
import { contributeResearch } from "./research";
import { contributeReminderRun } from "./reminderRun";
import { contributeReview, reviewMindmap, reviewMindmapNode } from "./review";
import { hubHost, taskRunLogSource, useWorkspaceProfiles } from "./hubSources";
import { inboxActionHost } from "./inboxActions";
import { inboxHost } from "./inboxHost";
import { advisorHostImpl } from "./advisorHost";
import { focusHost } from "./focusHost";
import { trendHost } from "./trendHost";
import { aiRewrite, gitWriters } from "./textTasks";

let made: Array<() => void> | null = null;

const agentSessions: UsageSessions = {
  useSessions(): readonly AgentSessionView[] {
    return useSyncExternalStore(agentTerminals.subscribe, agentTerminals.list, agentTerminals.list);
  },
  open(id) {
    const record = sessionRegistry.get(id);
    if (record) void openSessionRecord(record);
  },
};

/** Registers the AI services once; answers the function that takes them out again (for tests). */
export function contributeAi(): () => void {
  made ??= [
    registerProvider(httpProvider),
    provideMindmapCodec(assistantMindmapCodec),
    provideHubTools(hubToolRunner(hubProfiles)),
    provideChatContext(chatContextSource),
    provideHubChat(AgentHubChat),
    provideInboxHost(inboxHost),
    provideAdvisorHost(advisorHostImpl),
    provideInboxDiagramView(MermaidBlock),
    provideInboxActionHost(inboxActionHost),
    provideMemoryContextSetting(memoryContextSetting),
    registerSideBar({ id: "ai.chat", side: CHAT_SIDE, place: "panel", component: ChatSideBar }),
    registerDocumentToolTab({ id: "chat", labelKey: "workspace.chat.aria", order: 20, Panel: DocumentChat, forDocument: true }),
    registerStatusItem(chatItem),
    registerActivityEntry({
      id: "global-chat",
      group: "bottom",
      order: 10,
      labelKey: "workspace.rail.globalChat",
      Icon: GlobalChatIcon,
      useActive: useGlobalChatActive,
      run: () => toggleChat("global"),
    }),
    registerWorkspaceBusy({ id: "ai-chat", subscribe: subscribeChat, busyRoots: runningChatRoots }),
    registerMindmapAi({
      id: "ai-services",
      suggestRefs: async (root, request) => {
        // the keys are in the credential store: loaded before the profile is read
        await prepareCredentials(root).catch(() => undefined);
        return find(callSettings(readAiSettings(root)), request);
      },
      reviewNode: (root, relPath, ctx) => void reviewMindmapNode(root, relPath, ctx),
      reviewMap: (root, relPath, plan) => void reviewMindmap(root, relPath, plan),
    }),
    registerStatusItem(usageItem("claude", agentSessions)),
    registerStatusItem(usageItem("codex", agentSessions)),
    registerAiRewrite(aiRewrite),
    registerGitWriters(gitWriters),
    registerGitAskChat(askChat),
    registerStatusItem(permissionsItem),
    contributeTaskRuns(),
    contributeGoalRuns(),
    contributeResearch(),
    contributeReview(),
    contributeReminderRun(),
    // the agent hub's task run logs, the profiles and recommendations it offers
    provideHubRunLogs(taskRunLogSource),
    provideHubProfiles(useWorkspaceProfiles),
    provideHubHost(hubHost),
    provideFocusHost(focusHost),
    provideTrendHost(trendHost),
  ];
  return () => {
    made?.forEach((off) => off());
    made = null;
  };
}
