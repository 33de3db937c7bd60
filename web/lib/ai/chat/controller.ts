// The chat controller: sessions per host and their scope, sending a message (the global chat's
// routing first, then the context, then the provider's loop: the tool-calling loop of an HTTP
// provider or the CLI loop of an agent, whose app tools are reached through a one-line protocol),
// the confirmations of ask-first tools and of a CLI agent's tool permissions, cancel, reset and
// close. The model calls, the tool executor and the context sources come from `ChatServices`, so
// that the whole of it runs in tests with fakes.
import { normalizeRoot } from "@/lib/paths";

import { isCliProvider } from "../profiles";
import { AGENT_SCREEN_TOOLS, ASK_FIRST_TOOLS, CLI_TOOLS, cliToolList, toolLabel, toolsFor, type ToolContext, type ToolConversation } from "../tools";
import type { AssistantToolResult } from "../tools";
import type { ChatAttachment, ChatMessage, CliPermissionDecision, CliPermissionRequest, ToolCall, ToolResult } from "../types";
import { attachmentPath } from "./attachments";
import { cliToolCall } from "./extract";
import { cliPreamble, MEMORY_HEADING, PERSONA_HEADING, systemPrompt, toolResultPrompt, type PromptContext } from "./prompts";
import { routeWorkspace, type Route } from "./routing";
import type { ChatServices } from "./services";
import {
  addSession,
  chatNow,
  hostOf,
  hostSessions,
  newMessageId,
  newSessionId,
  patchSession,
  removeSession,
  runtimeOf,
  sessionOf,
  setActive,
  type Runtime,
} from "./store";
import { GLOBAL_CHAT_KEY, type ChatHost, type ChatScope, type ChatSession, type Confirmation, type DisplayMessage } from "./types";

export const NO_PROVIDER_TEXT = "AI 제공자가 설정되지 않았습니다. Settings에서 선택하세요.";
export const DECLINED = "The user declined this action.";
export const CANCELLED = "Cancelled by the user.";
export const PERMISSION_DENY_TEXT = "사용자가 이 작업을 거부했습니다.";
export const MAX_ROUNDS = 8;
const WRITES = /write|edit|create|patch|apply|save|notebook/i;

const lastSegment = (p: string) => p.replace(/[\\/]+$/, "").split(/[\\/]/).pop() ?? "";
const isGlobal = (host: Pick<ChatHost, "sessionKey" | "globalWorkspaces">) => host.sessionKey === GLOBAL_CHAT_KEY || host.globalWorkspaces != null;

/** The scope a host's conversation has now. */
export function scopeOf(host: ChatHost): ChatScope {
  const root = host.root;
  if (isGlobal(host)) return { kind: "workspace", target: "", label: host.scopeLabel || "전체 워크스페이스", root };
  if (host.agentContext) {
    const section = host.agentContext.section;
    return { kind: "agents", target: section, label: host.agentContext.label || section || "에이전트", root, agentsSection: section };
  }
  if (host.docScoped && !host.focusFolder && host.activeRelPath) {
    const label = host.scopeLabel || host.activeName || lastSegment(host.activeRelPath) || "문서";
    return { kind: "doc", target: host.activeRelPath, label, root, activeRelPath: host.activeRelPath, activeName: host.activeName };
  }
  if (host.focusFolder) {
    return { kind: "folder", target: host.focusFolder, label: host.scopeLabel || lastSegment(host.focusFolder) || "폴더", root: host.focusFolder, focusFolder: host.focusFolder };
  }
  return { kind: "workspace", target: "", label: host.scopeLabel || "워크스페이스", root, activeRelPath: host.activeRelPath, activeName: host.activeName };
}

function createSession(key: string, scope: ChatScope): string {
  const now = chatNow();
  const session: ChatSession = {
    id: newSessionId(),
    wsKey: key,
    scope,
    messages: [],
    convo: [],
    running: false,
    status: "idle",
    error: null,
    pendingConfirm: null,
    createdAt: now,
    updatedAt: now,
  };
  addSession(session);
  return session.id;
}

/** The host's first session of `scope`'s kind and target (made active), else a new one. */
export function openScoped(key: string, scope: ChatScope): string {
  const same = hostSessions(key).find((s) => s.scope.kind === scope.kind && s.scope.target === scope.target);
  if (same) {
    setActive(key, same.id);
    return same.id;
  }
  return createSession(key, scope);
}

export const ensureSession = (host: ChatHost): string => openScoped(host.sessionKey, scopeOf(host));
export const newSession = (host: ChatHost): string => createSession(host.sessionKey, scopeOf(host));
export const selectSession = (key: string, id: string) => void (sessionOf(id)?.wsKey === key && setActive(key, id));

function addMessage(id: string, message: DisplayMessage): void {
  patchSession(id, (s) => ({ messages: [...s.messages, message] }));
}

function setMessage(id: string, messageId: string, patch: Partial<DisplayMessage>): void {
  patchSession(id, (s) => ({ messages: s.messages.map((m) => (m.id === messageId ? ({ ...m, ...patch } as DisplayMessage) : m)) }));
}

function pushConvo(id: string, entry: ChatMessage): void {
  patchSession(id, (s) => ({ convo: [...s.convo, entry] }));
}

// ---- confirmations ----

function show(id: string, rt: Runtime): void {
  const next = rt.queue.shift() ?? null;
  rt.shown = next;
  const s = sessionOf(id);
  if (next) patchSession(id, { pendingConfirm: next.confirmation, status: "awaiting" });
  else if (s?.pendingConfirm) patchSession(id, { pendingConfirm: null, status: s.running ? "running" : s.status });
}

/** Asks the user; waits in the queue while another confirmation is shown. */
function confirm(id: string, confirmation: Confirmation): Promise<boolean> {
  const rt = runtimeOf(id);
  if (rt.aborted) return Promise.resolve(false);
  return new Promise((resolve) => {
    rt.queue.push({ confirmation, resolve });
    if (!rt.shown) show(id, rt);
  });
}

/** Answers the confirmation shown in session `id` and shows the next one. */
export function resolveConfirm(id: string, yes: boolean): void {
  const rt = runtimeOf(id);
  const shown = rt.shown;
  if (!shown) return;
  rt.shown = null;
  shown.resolve(yes);
  show(id, rt);
}

function abort(id: string, all: boolean): void {
  const rt = runtimeOf(id);
  rt.aborted = true;
  rt.controller?.abort();
  rt.controller = null;
  const waiting = [...(rt.shown ? [rt.shown] : []), ...(all ? rt.queue : [])];
  rt.shown = null;
  if (all) rt.queue = [];
  for (const w of waiting) w.resolve(false);
  if (!all) for (const w of rt.queue.splice(0)) w.resolve(false);
}

export function cancel(id: string): void {
  abort(id, true);
  patchSession(id, { pendingConfirm: null, running: false, status: "idle" });
}

export function reset(id: string): void {
  abort(id, false);
  runtimeOf(id).routedId = null;
  patchSession(id, { pendingConfirm: null, running: false, status: "idle", error: null, convo: [], messages: [], cliSessionId: undefined, routedRoot: undefined });
}

export function closeSession(id: string): void {
  if (!sessionOf(id)) return;
  abort(id, false);
  removeSession(id);
}

// ---- sending ----

interface Turn {
  id: string;
  rt: Runtime;
  run: number;
  host: ChatHost;
  services: ChatServices;
  mainRoot: string;
  workRoot: string;
  folders: ReadonlyArray<{ root: string; name: string }>;
  todoListName?: string;
  todoGroups?: readonly string[];
  route: Route | null;
  toolUses: number;
  written: Set<string>;
}

const live = (t: Turn) => !t.rt.aborted && t.rt.run === t.run;

function toolContext(t: Turn, agentScreen: boolean): ToolContext {
  const { host } = t;
  return {
    workspaceFolders: t.folders,
    todoListName: t.todoListName,
    todoGroups: t.todoGroups,
    skillsRoot: t.mainRoot,
    objectsRoot: t.mainRoot,
    ...(agentScreen ? { agentsRoot: t.mainRoot } : {}),
    requestSecretConversion: host.onRequestSecretConversion,
    setFavorite: host.onSetFavorite,
    setSidebarPin: host.onSetSidebarPin,
    openDocument: host.onOpenDocument,
    stickyNote: host.stickyNote,
  };
}

/** Shows, confirms when ask-first, runs and records one tool call. */
async function runToolCall(t: Turn, call: ToolCall, agentScreen: boolean): Promise<{ content: string; isError: boolean }> {
  const label = toolLabel(call.name, call.arguments);
  const messageId = newMessageId();
  addMessage(t.id, { id: messageId, kind: "tool", tool: call.name, label, state: "running" });
  if (ASK_FIRST_TOOLS.has(call.name)) {
    const yes = await confirm(t.id, { name: call.name, label });
    if (!yes || !live(t)) {
      setMessage(t.id, messageId, { state: "declined" });
      return { content: t.rt.aborted ? CANCELLED : DECLINED, isError: true };
    }
    patchSession(t.id, { status: "running" });
  }
  const result: AssistantToolResult = await t.services.executeTool(t.workRoot, call, toolContext(t, agentScreen));
  t.toolUses++;
  if (t.host.queryClient) {
    try {
      t.services.applyEffects(call.name, result, {
        queryClient: t.host.queryClient,
        root: t.workRoot,
        mainRoot: t.mainRoot,
        pathsMoved: t.host.onPathsMoved,
        folderMoved: t.host.onFolderMoved,
        pathRemoved: t.host.onPathRemoved,
        folderRemoved: t.host.onFolderRemoved,
      });
    } catch {
      // a view's refresh is not the conversation's failure
    }
  }
  for (const p of [...(result.wrote ?? []), ...(result.moved ?? []).map((m) => m.to)]) t.written.add(p);
  setMessage(t.id, messageId, result.isError ? { state: "error", detail: result.content } : { state: "done" });
  return { content: result.content, isError: result.isError === true };
}

/** Whether a turn is an agent-screen conversation: its scope, or the hub's session key "<root>::agents"; never the global chat. */
const onAgentScreen = (t: Turn, scope: ChatScope): boolean =>
  t.route === null && (scope.kind === "agents" || t.host.sessionKey === `${t.mainRoot}::agents`);

const conversationOf = (agentScreen: boolean, global: boolean): ToolConversation => ({ surface: global ? "global" : agentScreen ? "agent-screen" : "workspace" });

async function toolLoop(t: Turn, scope: ChatScope, prompt: PromptContext): Promise<void> {
  const settings = t.host.settings!;
  const agentScreen = onAgentScreen(t, scope);
  const tools = toolsFor({ id: settings.provider ?? "", toolCalling: t.host.toolCalling ?? t.services.toolCalling(settings.provider ?? "") }, conversationOf(agentScreen, t.route !== null));
  for (let round = 0; round < MAX_ROUNDS && live(t); round++) {
    patchSession(t.id, { status: "running" });
    const convo = sessionOf(t.id)?.convo ?? [];
    const result = await t.services.chatComplete(settings, { messages: convo, system: systemPrompt(prompt), ...(tools.length ? { tools } : {}) });
    if (!live(t)) return;
    const calls = result.toolCalls ?? [];
    if (result.text !== "" || calls.length > 0) pushConvo(t.id, { role: "assistant", content: result.text, ...(calls.length ? { toolCalls: calls } : {}) });
    if (result.text.trim() !== "") addMessage(t.id, { id: newMessageId(), kind: "assistant", text: result.text });
    if (calls.length === 0) return;
    const results: ToolResult[] = [];
    for (const call of calls) {
      if (t.rt.aborted) {
        results.push({ callId: call.id, name: call.name, content: CANCELLED, isError: true });
        continue;
      }
      const r = await runToolCall(t, call, agentScreen);
      results.push({ callId: call.id, name: call.name, content: r.content, isError: r.isError });
    }
    pushConvo(t.id, { role: "tool", content: "", toolResults: results });
  }
}

const relativeTo = (root: string, path: string) => {
  const r = normalizeRoot(root);
  return path.startsWith(`${r}/`) ? path.slice(r.length + 1) : path;
};

async function attachmentNote(t: Turn, attachments: readonly ChatAttachment[], sentAt: number): Promise<string> {
  if (attachments.length === 0 || !t.services.isDesktop()) return "";
  const lines: string[] = [];
  const ws = t.route ? t.route.workspace.workspaceId : t.host.workspaceId;
  for (const [index, a] of attachments.entries()) {
    const path = attachmentPath(t.mainRoot, ws, sentAt, index, a.name);
    try {
      await t.services.writeAttachment(t.workRoot, path, a);
      lines.push(`- ${path} (${a.mimeType || "application/octet-stream"})`);
    } catch {
      addMessage(t.id, { id: newMessageId(), kind: "error", text: `첨부 파일 저장 실패: ${a.name}` });
    }
  }
  if (lines.length === 0) return "";
  return `\n\n[Attached files] The user attached file(s) to this message. Read them from these workspace-relative paths before answering:\n${lines.join("\n")}`;
}

async function cliLoop(t: Turn, scope: ChatScope, prompt: PromptContext, text: string, attachments: readonly ChatAttachment[], sentAt: number): Promise<void> {
  const settings = t.host.settings!;
  const global = t.route !== null;
  const agentScreen = onAgentScreen(t, scope);
  const session = sessionOf(t.id)!;
  let resume = global ? undefined : session.cliSessionId;
  const tools = toolsFor({ id: settings.provider ?? "" }, conversationOf(agentScreen, global));
  const allowed = new Set([...CLI_TOOLS, ...AGENT_SCREEN_TOOLS]);
  const blocks = [prompt.persona ? `${PERSONA_HEADING}\n${prompt.persona.trim()}` : "", prompt.memory ? `${MEMORY_HEADING}\n${prompt.memory.trim()}` : ""].filter(Boolean).join("\n\n");
  let next = [resume ? "" : cliPreamble(prompt, cliToolList(tools), t.services.pageReader()), blocks, text].filter((p) => p !== "").join("\n\n");
  next += await attachmentNote(t, attachments, sentAt);
  const mode = settings.agentApprovalMode ?? (settings.agentAutoApprove ? "full-auto" : "ask");
  const onPermission = async (request: CliPermissionRequest): Promise<CliPermissionDecision> => {
    const input = request.input ?? {};
    const detail = ["command", "file_path", "url", "path"].map((k) => input[k]).find((v): v is string => typeof v === "string" && v !== "");
    const yes = await confirm(t.id, { name: request.toolName, label: request.toolName, kind: "permission", ...(detail ? { detail: detail.slice(0, 200) } : {}) });
    if (yes && live(t)) patchSession(t.id, { status: "running" });
    return yes ? { behavior: "allow" } : { behavior: "deny", message: PERMISSION_DENY_TEXT };
  };
  try {
    for (let run = 0; run < MAX_ROUNDS && live(t); run++) {
      const texts: string[] = [];
      const controller = new AbortController();
      t.rt.controller = controller;
      const result = await t.services.runCliAgent({
        provider: settings.provider!,
        model: settings.model,
        root: t.workRoot,
        prompt: next,
        ...(resume ? { sessionId: resume } : {}),
        bypassPermissions: mode === "full-auto",
        interactive: mode === "ask",
        onPermission,
        signal: controller.signal,
        onEvent: (e) => {
          if (!live(t)) return;
          if (e.type === "assistant") texts.push(e.text);
          else if (e.type === "error") addMessage(t.id, { id: newMessageId(), kind: "error", text: e.text });
          else {
            t.toolUses++;
            addMessage(t.id, { id: newMessageId(), kind: "tool", tool: e.name, label: e.detail ? `${e.name} · ${e.detail}` : e.name, state: "done" });
            if (WRITES.test(e.name) && e.detail) t.written.add(relativeTo(t.mainRoot, e.detail));
          }
        },
      });
      if (result.sessionId) {
        resume = result.sessionId;
        if (!global) patchSession(t.id, { cliSessionId: result.sessionId });
      }
      if (!live(t)) return;
      if (result.errored && texts.length === 0 && result.errorText) throw new Error(result.errorText);
      const call = cliToolCall(texts.join("\n"), allowed);
      if (!call) {
        for (const x of texts) if (x.trim() !== "") addMessage(t.id, { id: newMessageId(), kind: "assistant", text: x });
        return;
      }
      const r = await runToolCall(t, { id: `cli-${run}`, ...call }, agentScreen);
      next = toolResultPrompt(call.name, r.isError, r.content);
    }
  } finally {
    t.services.afterCliRun(t.workRoot, t.mainRoot, t.host.activeRelPath, [...t.written], t.host.queryClient);
  }
}

function activityTitle(text: string, attachments: readonly ChatAttachment[]): string {
  const trimmed = text.trim();
  if (trimmed === "") return attachments.length ? `📎 ${attachments[0].name}` : "첨부";
  return [...trimmed].length > 60 ? `${[...trimmed].slice(0, 60).join("")}…` : trimmed;
}

/** Sends a message in the host's active session (one that is running ignores it). */
export async function send(host: ChatHost, services: ChatServices, text: string, attachments: readonly ChatAttachment[] = []): Promise<void> {
  if (text.trim() === "" && attachments.length === 0) return;
  const active = hostOf(host.sessionKey).active;
  const id = active && sessionOf(active) ? active : ensureSession(host);
  const session = sessionOf(id)!;
  if (session.running) return;
  if (!host.settings?.provider) {
    patchSession(id, { error: NO_PROVIDER_TEXT });
    return;
  }
  const rt = runtimeOf(id);
  rt.aborted = false;
  const run = ++rt.run;
  patchSession(id, { error: null, running: true, status: "running" });
  try {
    await host.onBeforeRun?.();
  } catch {
    // the editor's flush failing does not stop the request
  }
  const sentAt = chatNow();
  pushConvo(id, { role: "user", content: text, ...(attachments.length ? { attachments: [...attachments] } : {}) });
  addMessage(id, { id: newMessageId(), kind: "user", text, ...(attachments.length ? { attachments: [...attachments] } : {}) });
  const scope = session.scope;
  const t: Turn = {
    id,
    rt,
    run,
    host,
    services,
    mainRoot: host.root,
    workRoot: scope.root || host.root,
    folders: host.workspaceFolders ?? [{ root: host.root, name: lastSegment(host.root) }],
    todoListName: host.todoListName,
    todoGroups: host.todoGroups,
    route: null,
    toolUses: 0,
    written: new Set(),
  };
  let failed = false;
  try {
    if (isGlobal(host)) {
      const messageId = newMessageId();
      addMessage(id, { id: messageId, kind: "tool", tool: "select_workspace", label: "워크스페이스 선택 중", state: "running" });
      const asked = attachments.length ? `${text}\nAttached files: ${attachments.map((a) => a.name).join(", ")}` : text;
      let route: Route;
      try {
        route = await routeWorkspace(services, host.settings, asked, host.globalWorkspaces ?? [], rt.routedId);
      } catch (e) {
        setMessage(id, messageId, { state: "error" });
        throw e;
      }
      if (!live(t)) return;
      t.route = route;
      t.workRoot = route.folderRoot;
      t.mainRoot = route.workspace.root;
      t.folders = route.workspace.folders.map((f) => ({ root: f.root, name: f.name }));
      t.todoListName = route.workspace.todoListName;
      t.todoGroups = route.workspace.todoGroups;
      rt.routedId = route.workspace.workspaceId;
      patchSession(id, { routedRoot: route.workspace.root });
      setMessage(id, messageId, { state: "done", label: `워크스페이스 선택 · ${route.workspace.name}`, detail: `${route.reason}\n실행 폴더: ${route.folderRoot}` });
    }
    const source = services.context();
    const texts = [text, host.activeName ?? "", scope.label].filter((x) => x !== "");
    const master = source?.master?.(t.mainRoot, source.keywords?.(texts) ?? []) ?? null;
    if (master?.memoryOn && text.trim() !== "") source?.remember?.(t.mainRoot, { text, scopeLabel: scope.label, activeRelPath: host.activeRelPath });
    const ontology = (await source?.ontology?.(t.mainRoot, texts, host.activeRelPath).catch(() => "")) ?? "";
    const hot = source?.hotItems?.() ?? "";
    const prompt: PromptContext = {
      scope: t.route ? { ...scope, kind: "workspace", target: "" } : scope,
      folders: t.folders,
      mainRoot: t.mainRoot,
      todoListName: t.todoListName,
      persona: master?.persona,
      memory: master?.memoryOn ? master.memory : undefined,
      ontology,
      hotItems: typeof hot === "string" ? hot : hot.block,
      ...(typeof hot === "string" || hot.rule === "" ? {} : { hotItemsRule: hot.rule }),
      agentSummary: host.agentContext?.summary,
      ...(t.route
        ? {
            route: {
              name: t.route.workspace.name,
              workspaceId: t.route.workspace.workspaceId,
              folderRoot: t.route.folderRoot,
              reason: t.route.reason,
              todoGroups: t.route.workspace.todoGroups ?? [],
            },
          }
        : {}),
    };
    if (!live(t)) return;
    if (isCliProvider(host.settings.provider)) await cliLoop(t, scope, prompt, text, attachments, sentAt);
    else await toolLoop(t, scope, prompt);
  } catch (e) {
    if (live(t)) {
      failed = true;
      const message = e instanceof Error ? e.message : String(e);
      addMessage(id, { id: newMessageId(), kind: "error", text: message });
      patchSession(id, { error: message });
    }
  } finally {
    if (rt.run === run) {
      rt.controller = null;
      rt.shown = null;
      patchSession(id, { running: false, pendingConfirm: null, status: rt.aborted ? "idle" : failed ? "error" : "done" });
    }
    services.context()?.logActivity?.(t.mainRoot, {
      agentId: "master",
      agentName: "마스터",
      kind: "chat-run",
      title: activityTitle(text, attachments),
      ...(t.toolUses > 0 ? { detail: `도구 ${t.toolUses}회` } : {}),
      ...(t.written.size > 0 ? { resultDocs: [...t.written] } : {}),
    });
  }
}
