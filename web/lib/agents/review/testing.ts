// A review host for tests: the model answers a fixed text, the context is empty unless given, and
// what the surfaces receive is recorded.
import type { CliRunOptions } from "@/lib/ai";

import type { WebResult } from "../context";
import type { ReviewHost, ReviewOptions } from "./engine";

export const ROOT = "/w/main";

export const entityIdForTest = (kind: "object" | "activity", name: string) => `${kind === "activity" ? "act:" : "obj:"}${name.toLowerCase()}`;

export function settings(): ReviewOptions {
  return {
    workspaceName: "W",
    aiSettings: { provider: "openai", apiKey: "k", model: "m" },
    config: { periodic: false, mindmapOnChange: false, webSearch: false, autoInstances: true },
    desktop: true,
    ontologySupported: true,
  };
}

export function fakeHost(input: { answer: string | Promise<string>; web?: WebResult[] }) {
  const calls = { chat: 0, cli: 0 };
  const cliRuns: Array<Record<string, unknown>> = [];
  const prompts: string[] = [];
  const comments: Array<{ root: string; target: unknown; body: string }> = [];
  const ingested: Array<{ extraction: { entities: Array<{ id: string }>; relations: unknown[] }; source: unknown }> = [];
  const refreshed: string[] = [];
  const host: ReviewHost = {
    mainRoot: () => ROOT,
    model: () => ({
      isDesktop: () => true,
      chatComplete: async (_s, req) => {
        calls.chat++;
        prompts.push(String(req.messages[0]?.content ?? ""));
        return { text: await input.answer } as never;
      },
      runCliAgent: async (options: CliRunOptions) => {
        calls.cli++;
        cliRuns.push(options as unknown as Record<string, unknown>);
        options.onEvent?.({ type: "assistant", text: await input.answer } as never);
        return { sessionId: "s", errored: false };
      },
    }),
    keywords: (texts) => texts.join(" ").split(/\s+/).filter((w) => w.length >= 2),
    ontology: async () => "",
    folderDocs: async () => ({ docs: [], noteTitles: [] }),
    personal: async () => ({ reminders: [], events: [], contacts: [] }),
    web: async () => input.web ?? [],
    comment: (root, target, body) => void comments.push({ root, target, body }),
    writeReviewNote: async () => undefined,
    ingest: async (root, extraction, source) => {
      ingested.push({ extraction, source });
      refreshed.push(root);
    },
    entityId: entityIdForTest,
    now: () => new Date(),
  };
  return { host, calls, cliRuns, prompts, comments, ingested, refreshed };
}
