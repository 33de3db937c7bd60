// The global chat's routing: which of the known workspaces (and which of its folders) a message
// is about. One workspace is chosen without a model; otherwise the model is asked once (the
// select_workspace tool, or a CLI agent's read-only one-shot run answering one JSON object), and
// an answer that names no known workspace falls back to the names the text mentions.
import { normalizeRoot } from "@/lib/paths";

import { isCliProvider } from "../profiles";
import { toolsFor } from "../tools";
import type { ChatRequest, ChatResult, CliRunOptions, CliRunResult, ModelCallSettings } from "../types";
import { firstJsonObject } from "./extract";
import type { GlobalWorkspace } from "./types";

export const NO_WORKSPACES = "선택할 수 있는 워크스페이스가 없습니다.";
export const ONLY_WORKSPACE = "사용 가능한 워크스페이스가 하나뿐입니다.";
export const DEFAULT_ROUTE_REASON = "AI가 요청 문맥과 워크스페이스 정보를 비교해 선택했습니다.";
export const REASON_NAMED = "요청에 포함된 워크스페이스/폴더 이름을 기준으로 선택했습니다.";
export const REASON_PREVIOUS = "명시된 대상이 없어 직전에 사용한 워크스페이스를 유지했습니다.";
export const REASON_ACTIVE = "명시된 대상이 없어 현재 활성 워크스페이스를 선택했습니다.";
export const CLI_ROUTE_RULE = "\n\n중요: 도구를 사용하거나 파일을 읽고 수정하지 마세요. JSON 객체 하나만 출력하세요.\n\nUser request:\n";

export type Confidence = "high" | "medium" | "low";

export interface Route {
  workspace: GlobalWorkspace;
  folderRoot: string;
  confidence: Confidence;
  reason: string;
}

export interface RoutingModels {
  chatComplete(settings: ModelCallSettings, request: ChatRequest): Promise<ChatResult>;
  runCliAgent(options: CliRunOptions): Promise<CliRunResult>;
}

const ROUTING_RULES = [
  "You are the routing stage of Orvane's global chat. Choose exactly one workspace from the catalog below, and exactly one of its folder roots, for the user's request.",
  "- When the request gives no clue, prefer the previous workspace; without one, the active workspace.",
  "- Prefer the main folder for notes, reminders and general work; choose another folder only when the request is about it.",
  "- Do not answer the request and do not execute it.",
  "- Call select_workspace exactly once. Without tool calling, output only its arguments as one JSON object: {\"workspaceId\", \"folderRoot\", \"confidence\": \"high\" | \"medium\" | \"low\", \"reason\"}.",
].join("\n");

/** The routing instructions with the previous workspace and the catalog. */
export function routingPrompt(catalog: readonly GlobalWorkspace[], previousId: string | null): string {
  const entries = catalog.map((w) => ({
    workspaceId: w.workspaceId,
    name: w.name,
    active: w.active,
    description: w.description,
    folders: w.folders.map((f) => ({ root: f.root, name: f.name, main: f.main })),
    reminderGroups: w.todoGroups ?? [],
  }));
  return `${ROUTING_RULES}\n\nPrevious workspaceId: ${previousId ?? "(none)"}\nWorkspace catalog: ${JSON.stringify(entries)}`;
}

/** The route an answer names, or null when it names no known workspace. */
export function acceptRoute(answer: Record<string, unknown> | null, catalog: readonly GlobalWorkspace[]): Route | null {
  if (!answer) return null;
  const id = typeof answer.workspaceId === "string" ? answer.workspaceId.trim() : "";
  if (id === "") return null;
  const workspace =
    catalog.find((w) => w.workspaceId === id) ??
    catalog.find((w) => normalizeRoot(w.root) === normalizeRoot(id)) ??
    catalog.find((w) => w.name.toLowerCase() === id.toLowerCase());
  if (!workspace) return null;
  const asked = typeof answer.folderRoot === "string" ? normalizeRoot(answer.folderRoot) : null;
  const folder = asked !== null ? workspace.folders.find((f) => normalizeRoot(f.root) === asked) : undefined;
  const c = answer.confidence;
  const reason = typeof answer.reason === "string" ? answer.reason.trim().slice(0, 300) : "";
  return {
    workspace,
    folderRoot: folder?.root ?? workspace.root,
    confidence: c === "high" || c === "medium" || c === "low" ? c : "medium",
    reason: reason !== "" ? reason : DEFAULT_ROUTE_REASON,
  };
}

const mentioned = (name: string, text: string) => name.length >= 2 && text.includes(name.toLowerCase());

/** The route by the names the text mentions, else the previous, the active or the first workspace. */
export function fallbackRoute(text: string, catalog: readonly GlobalWorkspace[], previousId: string | null): Route {
  const lower = text.toLowerCase();
  const candidates = catalog.filter((w) => mentioned(w.name, lower) || w.folders.some((f) => mentioned(f.name, lower)));
  const previous = previousId !== null ? catalog.find((w) => w.workspaceId === previousId) : undefined;
  const workspace =
    (candidates.length === 1 ? candidates[0] : undefined) ?? previous ?? catalog.find((w) => w.active) ?? catalog[0];
  const folder = workspace.folders.find((f) => !f.main && mentioned(f.name, lower));
  const named = candidates.length === 1 || folder !== undefined;
  return {
    workspace,
    folderRoot: folder?.root ?? workspace.root,
    confidence: named ? "medium" : "low",
    reason: named ? REASON_NAMED : previous ? REASON_PREVIOUS : REASON_ACTIVE,
  };
}

/** Chooses the workspace and folder of `text`. Throws the model's failure and `NO_WORKSPACES`. */
export async function routeWorkspace(
  models: RoutingModels,
  settings: ModelCallSettings,
  text: string,
  catalog: readonly GlobalWorkspace[],
  previousId: string | null,
  signal?: AbortSignal,
): Promise<Route> {
  if (catalog.length === 0) throw new Error(NO_WORKSPACES);
  if (catalog.length === 1) return { workspace: catalog[0], folderRoot: catalog[0].root, confidence: "high", reason: ONLY_WORKSPACE };
  const instructions = routingPrompt(catalog, previousId);
  let answer: Record<string, unknown> | null = null;
  if (isCliProvider(settings.provider ?? "")) {
    const texts: string[] = [];
    const cwd = (catalog.find((w) => w.active) ?? catalog[0]).root;
    // a one-shot judgement that holds the user's text: it may change nothing
    await models.runCliAgent({
      provider: settings.provider!,
      model: settings.model,
      root: cwd,
      prompt: `${instructions}${CLI_ROUTE_RULE}${text}`,
      readOnly: true,
      onEvent: (e) => void (e.type === "assistant" && texts.push(e.text)),
      signal,
    });
    answer = firstJsonObject(texts.join("\n"));
  } else {
    const result = await models.chatComplete(settings, {
      system: instructions,
      messages: [{ role: "user", content: text }],
      tools: toolsFor({ id: settings.provider ?? "" }, { surface: "global", routing: true }),
      maxTokens: 400,
    });
    const call = result.toolCalls?.find((c) => c.name === "select_workspace");
    answer = call ? call.arguments : firstJsonObject(result.text);
  }
  return acceptRoute(answer, catalog) ?? fallbackRoute(text, catalog, previousId);
}
