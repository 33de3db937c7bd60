// What the chat controller stands on: the model calls, the tool executor and its effects, the
// attachments' writes and the refreshes after a CLI run (the face's own), and the context the
// AI services put together (the master agent's persona and memory, the ontology context, the
// Sticky Note's hot items and the activity log), provided from outside this face.
import type { QueryClient } from "@tanstack/react-query";

import { isDesktop, serviceAddress } from "@/lib/client";
import { getWorkspaceApi, markSelfWrite, workspaceKeys } from "@/lib/workspace";

import { chatComplete, runCliAgent } from "../modelService";
import { applyToolEffects, executeAssistantTool, type AssistantToolResult, type EffectHost, type ToolContext, type ToolEffects } from "../tools";
import type { ChatAttachment, ChatRequest, ChatResult, CliRunOptions, CliRunResult, ModelCallSettings, ToolCall } from "../types";

/** One exchange as the activity log records it. */
export interface ChatActivity {
  agentId: "master";
  agentName: string;
  kind: "chat-run";
  title: string;
  detail?: string;
  resultDocs?: string[];
}

/** The context a request is enriched with, and where an exchange is recorded. */
export interface ChatContextSource {
  /**
   * The master agent's settings of the main root: persona, memory text (every item, or the compact
   * selection for the request's keywords), whether memory is on.
   */
  master?(mainRoot: string, keywords: readonly string[]): { persona?: string; memory?: string; memoryOn?: boolean } | null;
  /** Remembers a request (memory on only). */
  remember?(mainRoot: string, request: { text: string; scopeLabel: string; activeRelPath?: string }): void;
  /** Up to 40 search words of texts (the request, the open document's name, the scope label). */
  keywords?(texts: readonly string[]): string[];
  /** The ontology context of the main root for the texts' keywords, centred on the document, as text ("" for none). */
  ontology?(mainRoot: string, texts: readonly string[], activeRelPath?: string): Promise<string>;
  /** The Sticky Note's hot-items block and the rule that goes with it ("" for none). */
  hotItems?(): { block: string; rule: string } | string;
  logActivity?(mainRoot: string, entry: ChatActivity): void;
}

let source: ChatContextSource | null = null;

/** Provides the chat's context; answers the function that takes it out again. */
export function provideChatContext(next: ChatContextSource): () => void {
  source = next;
  return () => {
    if (source === next) source = null;
  };
}

export interface ChatServices {
  chatComplete(settings: ModelCallSettings, request: ChatRequest): Promise<ChatResult>;
  runCliAgent(options: CliRunOptions): Promise<CliRunResult>;
  executeTool(root: string, call: ToolCall, ctx: ToolContext): Promise<AssistantToolResult>;
  applyEffects(name: string, result: ToolEffects, host: EffectHost): void;
  /** Whether a provider's model takes tools (a CLI agent's tools go in its prompt). */
  toolCalling(provider: string): boolean;
  writeAttachment(root: string, relPath: string, attachment: ChatAttachment): Promise<void>;
  /** Whether CLI runs write attachments here (the desktop application). */
  isDesktop(): boolean;
  /** The page-reader service's address ("" when none is set). */
  pageReader(): string;
  /** After a CLI run: an own write marked and the listings, the open document and the written documents refreshed. */
  afterCliRun(workRoot: string, mainRoot: string, activeRelPath: string | undefined, written: readonly string[], client?: QueryClient): void;
  context(): ChatContextSource | null;
}

async function writeAttachment(root: string, relPath: string, a: ChatAttachment): Promise<void> {
  const api = getWorkspaceApi(root);
  markSelfWrite();
  if (a.kind === "text") await api.writeTextFile(relPath, a.text ?? "");
  else await api.writeBinaryFile(relPath, a.dataBase64 ?? "");
  markSelfWrite();
}

function afterCliRun(workRoot: string, mainRoot: string, activeRelPath: string | undefined, written: readonly string[], client?: QueryClient): void {
  markSelfWrite();
  if (!client) return;
  const again = (queryKey: readonly unknown[]) => void client.invalidateQueries({ queryKey });
  again(workspaceKeys.noteLists);
  again(workspaceKeys.linkIndex(workRoot));
  again(workspaceKeys.fileList(workRoot));
  again(workspaceKeys.folderList(workRoot));
  for (const p of [...(activeRelPath ? [activeRelPath] : []), ...written]) {
    again(workspaceKeys.note(mainRoot, p));
    again(workspaceKeys.fileData(mainRoot, p));
  }
}

/** The services of the running application. */
export const chatServices: ChatServices = {
  chatComplete,
  runCliAgent,
  executeTool: executeAssistantTool,
  applyEffects: applyToolEffects,
  // Gemini's client sends no tools
  toolCalling: (provider) => provider !== "gemini",
  writeAttachment,
  isDesktop,
  pageReader: () => serviceAddress("pageReader"),
  afterCliRun,
  context: () => source,
};
