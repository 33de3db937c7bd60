// What the inbox registers: for every workspace that opens, the synchronisation of its file and,
// once the file has been read, one analysis when the last one is more than six hours old; the
// master agent's cycle; the screening of cards for automatic tasks; the runner of accepted cards
// and the information panel's analyzer.
import { currentLang, translate } from "@/lib/i18n";
import { provideWorkspaceAnalyzer, registerWorkspaceSync, type WorkspaceAnalyzer } from "@/lib/workspace";

import { hubHost } from "../hubSeams";

import { contributeInboxActions } from "./actions";
import { startMasterCycle } from "./masterService";
import { startScreening } from "./screening";
import { isInboxRunning, runInbox, subscribeInboxRunning } from "./service";
import { analyzeWorkspace } from "./workspaceAnalysis";
import { readInbox, shouldAutoRun, startInboxSync } from "./store";

/** Starts the inbox of an opened workspace; answers its stop. */
export function startInbox(root: string): () => void {
  const sync = startInboxSync(root);
  let stopped = false;
  void sync.ready
    .then(() => {
      if (!stopped && shouldAutoRun(readInbox(root))) return runInbox(root);
    })
    .catch(() => undefined);
  return () => {
    stopped = true;
    sync.stop();
  };
}

/** The information panel's "Write with the master agent": the workspace analysis with the panel's writer. */
export const workspaceAnalyzer: WorkspaceAnalyzer = {
  async analyze(root, writeInfo) {
    const r = await analyzeWorkspace(root, { writeInfo });
    if (r.refused === "no-profile") {
      hubHost()?.openSettings();
      return "";
    }
    if (r.refused === "cli-desktop-only") return translate(currentLang(), "workspace.analyze.cliWebOnly");
    return r.surfaced + r.applied === 0 ? translate(currentLang(), "workspace.analyze.empty") : "";
  },
  running: isInboxRunning,
  subscribe: subscribeInboxRunning,
};

/** Registers the inbox's start for every workspace that opens; answers the function that takes it back. */
export function contributeInbox(): () => void {
  const offs = [
    registerWorkspaceSync(startInbox),
    registerWorkspaceSync(startMasterCycle),
    registerWorkspaceSync(startScreening),
    contributeInboxActions(),
    provideWorkspaceAnalyzer(workspaceAnalyzer),
  ];
  return () => offs.forEach((off) => off());
}
