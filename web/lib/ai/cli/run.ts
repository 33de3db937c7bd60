// One run of a CLI coding agent (claude or codex) through the back end's agent commands: the
// run's lines arrive as "agent://line" events, its end as one "agent://exit". Their JSON output
// becomes the caller's small stream of events; an interactive claude run asks the caller before
// each tool use; the caller's abort signal cancels the run. The promise rejects only when the run
// cannot start; a run that fails once started resolves with `errored`.
//
// Permissions, decided per caller: one-shot runs whose prompt forbids edits or tools (text tasks,
// reviews, advisers, comment answers, link analysis, enrichment, planners, briefings, the global
// chat's routing) pass `readOnly`; unattended runs pass `bypassPermissions` only when the user
// switched it on; the chat and the hub's task runs ask (`interactive` with `onPermission`).
import { desktopOnly, errorText, invoke, isBuilt, isDesktop, listen, type Unlisten } from "@/lib/client";

import { cliBinaryOf } from "../profiles";
import type { CliAgentEvent, CliRunOptions, CliRunResult } from "../types";
import { controlSession, type ControlSession } from "./control";
import { claudeEvents, claudeSessionId, codexEvent, codexSessionId, jsonObject } from "./lines";
import { CLI_DESKTOP_ONLY, cliText, exitCodeText, notCliProvider } from "./texts";

/** What a run answers off the desktop (and where the desktop has no agent runs yet). */
export const DESKTOP_ONLY = { agents: desktopOnly(() => cliText(CLI_DESKTOP_ONLY)) } as const;

/** The stderr lines kept for a run that printed no event. */
const STDERR_KEPT = 8;

interface LinePayload {
  runId?: unknown;
  stream?: unknown;
  line?: unknown;
}

interface ExitPayload {
  runId?: unknown;
  code?: unknown;
}

/** Runs a CLI agent once; see the file's opening. */
export async function runCliAgent(options: CliRunOptions): Promise<CliRunResult> {
  if (!isDesktop() || !isBuilt("agent_run")) throw new Error(DESKTOP_ONLY.agents.message);
  const cli = cliBinaryOf(options.provider);
  if (!cli) throw new Error(notCliProvider(options.provider));
  const interactive = options.interactive === true && options.bypassPermissions !== true && cli === "claude" && options.readOnly !== true;
  const runId = crypto.randomUUID();

  let sessionId: string | null = options.sessionId || null;
  let lastSeen: string | null = null;
  let produced = false;
  let errored = false;
  let errorMessage: string | undefined;
  const stderr: string[] = [];
  let ended = false;
  let settle: (result: CliRunResult) => void = () => undefined;
  const finished = new Promise<CliRunResult>((resolve) => (settle = resolve));
  const unlisten: Unlisten[] = [];
  let unhookAbort = () => {};

  const deliver = (event: CliAgentEvent) => {
    try {
      options.onEvent(event);
    } catch {
      // a caller's failing handler does not stop the run
    }
  };
  // the one gate of the run's events: it marks that the run produced one, and records errors
  const emit = (event: CliAgentEvent) => {
    produced = true;
    if (event.type === "error") {
      errored = true;
      if (event.text) errorMessage = event.text;
    }
    deliver(event);
  };
  const seen = (id: string | null) => {
    if (!id) return;
    sessionId = id;
    if (id === lastSeen) return;
    lastSeen = id;
    try {
      options.onSessionId?.(id);
    } catch {
      // as for onEvent
    }
  };

  // the agent's input, written in order, failures ignored
  let writes: Promise<unknown> = Promise.resolve();
  const write = (cmd: "agent_input" | "agent_end_input", data?: string) => {
    writes = writes
      .then(() => (cmd === "agent_end_input" ? invoke(cmd, { runId }) : invoke(cmd, { runId, data: data ?? "" })))
      .catch(() => undefined);
  };
  const control: ControlSession | null = interactive
    ? controlSession(options, {
        send: (message) => write("agent_input", `${JSON.stringify(message)}\n`),
        endInput: () => write("agent_end_input"),
        ended: () => ended,
      })
    : null;

  const onStdout = (line: string) => {
    const o = jsonObject(line);
    if (!o) return;
    if (control?.handle(o)) return;
    if (cli === "codex") {
      seen(codexSessionId(o));
      const event = codexEvent(o);
      if (event) emit(event);
    } else {
      seen(claudeSessionId(o));
      for (const event of claudeEvents(o)) emit(event);
    }
  };

  const onLine = (p: LinePayload | null) => {
    if (ended || p?.runId !== runId || typeof p.line !== "string") return;
    if (p.stream === "stdout") onStdout(p.line);
    else if (p.stream === "stderr" && p.line.trim() !== "") {
      stderr.push(p.line);
      if (stderr.length > STDERR_KEPT) stderr.shift();
    }
  };

  const release = () => {
    unhookAbort();
    for (const u of unlisten.splice(0)) void u().catch(() => undefined);
  };

  const onExit = (p: ExitPayload | null) => {
    if (ended || p?.runId !== runId) return;
    ended = true;
    const code = typeof p.code === "number" ? p.code : null;
    const failed = code !== null && code !== 0;
    if (failed) {
      errored = true;
      errorMessage ||= exitCodeText(code);
    }
    if (!produced) {
      const tail = stderr.join("\n").trim();
      if (failed) emit({ type: "error", text: tail || exitCodeText(code) });
      else if (tail) deliver({ type: "assistant", text: tail });
    }
    release();
    settle({ sessionId, errored, ...(errorMessage ? { errorText: errorMessage } : {}) });
  };

  try {
    const subscribed = await Promise.allSettled([
      listen<LinePayload | null>("agent://line", onLine),
      listen<ExitPayload | null>("agent://exit", onExit),
    ]);
    for (const s of subscribed) if (s.status === "fulfilled") unlisten.push(s.value);
    for (const s of subscribed) if (s.status === "rejected") throw s.reason;
    await invoke("agent_run", {
      runId,
      provider: cli,
      root: options.root,
      prompt: options.prompt,
      model: options.model || null,
      sessionId: options.sessionId || null,
      ...(interactive
        ? { bypassPermissions: null, readOnly: null, interactivePermissions: true }
        : { bypassPermissions: options.bypassPermissions ?? null, readOnly: options.readOnly ?? null }),
    });
  } catch (error) {
    ended = true;
    release();
    throw new Error(errorText(error));
  }

  if (!ended) {
    const signal = options.signal;
    if (signal) {
      const cancel = () => void invoke("agent_cancel", { runId }).catch(() => undefined);
      if (signal.aborted) cancel();
      else {
        signal.addEventListener("abort", cancel, { once: true });
        unhookAbort = () => signal.removeEventListener("abort", cancel);
      }
    }
    control?.start();
  }
  return finished;
}
