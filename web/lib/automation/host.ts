// What the unattended runs use of the application: the model calls, the AI profiles of a
// workspace, the notices and the clock. The running application's host reads the workspace's
// AI settings (keys loaded from the credential store first); tests give their own.
import { isCliProvider, modelServices, type ChatRequest, type ChatResult, type CliRunOptions, type CliRunResult, type ModelCallSettings } from "@/lib/ai";
import { isDesktop, isBuilt } from "@/lib/client";
import { approvalModeOf, callSettings, prepareCredentials, readAiSettings } from "@/lib/settings";
import { displayName, showNotice } from "@/lib/workspace";

export interface RunProfile {
  id: string;
  name: string;
  provider: string;
  model: string;
  agentAutoApprove: boolean;
  settings: ModelCallSettings;
}

export interface RunHost {
  isDesktop(): boolean;
  runCli(options: CliRunOptions): Promise<CliRunResult>;
  chat(settings: ModelCallSettings, request: ChatRequest): Promise<ChatResult>;
  /** The workspace's profiles and the selected one's id. */
  profiles(root: string): Promise<{ profiles: RunProfile[]; selectedId: string }>;
  workspaceName(root: string): string;
  notice(text: string): void;
  now(): number;
}

export const isCliProfile = (p: RunProfile | undefined): boolean => !!p && isCliProvider(p.provider);

export const appRunHost: RunHost = {
  isDesktop: () => isDesktop() && isBuilt("agent_run"),
  runCli: (options) => {
    const services = modelServices();
    if (!services) throw new Error("No AI service is available.");
    return services.runCliAgent(options);
  },
  chat: (settings, request) => {
    const services = modelServices();
    if (!services) return Promise.reject(new Error("No AI service is available."));
    return services.chatComplete(settings, request);
  },
  async profiles(root) {
    await prepareCredentials(root).catch(() => undefined);
    const s = readAiSettings(root);
    return {
      selectedId: s.selectedId,
      profiles: s.profiles.map((p) => ({
        id: p.id,
        name: p.name,
        provider: p.provider ?? "",
        model: p.model,
        agentAutoApprove: approvalModeOf(p) === "full-auto",
        settings: callSettings(s, p.id),
      })),
    };
  },
  workspaceName: (root) => displayName(root),
  notice: (text) => void showNotice(text),
  now: () => Date.now(),
};
