// The CLI-agent side jobs (reminder research, the daily note written by an agent) over the main
// workspace: its AI profile, the desktop flag, its name, its linked task lists and the frame's notices.
import { provideResearchJobs, type AgentJobContext, type ResearchHost } from "@/lib/agents";
import { isDesktop } from "@/lib/client";
import { linkedReminderLists } from "@/lib/reminders";
import { callSettings, readAiSettings, readSettingsSlice, todoSettings } from "@/lib/settings";
import { showNotice, workspaceSnapshot } from "@/lib/workspace";

function nameOf(root: string): string {
  return workspaceSnapshot().folders.find((f) => f.root === root)?.name || root.split(/[\\/]/).filter(Boolean).pop() || root;
}

export const researchHost: ResearchHost = {
  context(): AgentJobContext {
    const root = workspaceSnapshot().root ?? null;
    return {
      root,
      settings: root ? callSettings(readAiSettings(root)) : null,
      desktop: isDesktop(),
      workspaceName: root ? nameOf(root) : "",
      notify: (message) => void showNotice(message),
    };
  },
  linkedLists(root) {
    const name = nameOf(root);
    return linkedReminderLists({ ...readSettingsSlice(root, todoSettings, { displayName: name }), name });
  },
};

/** Provides the research to the to-do panel and the daily-note writer to the calendar. */
export const contributeResearch = (): (() => void) => provideResearchJobs(researchHost);
