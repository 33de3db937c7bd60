// One pane's terminal and session, without React: loading xterm into the host element, starting
// or adopting the session, streaming its output in, sending keys and sizes back, and the rules of
// unmounting. The start sequence checks after every await whether the pane went away meanwhile.
import type { AgentTerminalRecord } from "./agents";
import { agentTerminals } from "./agents";
import { terminalClient, type TerminalClient } from "./client";
import { attachInputBridge, createInputBridge, isShiftEnter, SHIFT_ENTER_DATA } from "./inputBridge";
import { exitLine, planLaunch, type SshProfileInfo } from "./launch";
import { createOutputPacer } from "./outputPacer";
import { parseSessionPath } from "./paths";
import { sessionRegistry, type SessionRegistry } from "./registry";
import { terminalColors, type TerminalTheme } from "./theme";
import { loadXterm, type LoadedTerminal, type TerminalFactory } from "./xterm";

export interface PaneOptions {
  host: HTMLElement;
  sessionPath: string;
  /** The session path of the split view holding the pane; the session path itself by default. */
  ownerPath?: string;
  workspaceRoot?: string;
  cwd?: string;
  profile?: SshProfileInfo | null;
  /** The password unlocked for the profile in this page. */
  unlockedPassword?: string | null;
  /** Adopt a running session instead of creating one; it ends with the pane. */
  attach?: boolean;
  autoFocus?: boolean;
  theme: TerminalTheme;
  onExit?(code: number | null): void;
  /** The session cannot be started here (browser mode, no pseudo-terminal, no such program). */
  onUnsupported(): void;
}

export interface PaneDeps {
  client: Pick<TerminalClient, "create" | "write" | "resize" | "close" | "adopt" | "onOutput" | "onExit">;
  registry: SessionRegistry;
  agents: { get(id: string): AgentTerminalRecord | undefined; markExited(id: string, code: number | null): void };
  loadTerminal: TerminalFactory;
}

export interface PaneController {
  setTheme(theme: TerminalTheme): void;
  /** Fits the terminal to its host and sends the size. */
  refit(): void;
  focus(): void;
  dispose(): void;
}

const DEFAULT_DEPS: PaneDeps = { client: terminalClient, registry: sessionRegistry, agents: agentTerminals, loadTerminal: loadXterm };

/** Drops the leading chunks that the replay already ends with (sent while the session was re-attached). */
export function afterReplay(replay: string, chunks: string[]): string[] {
  let joined = "";
  let keepFrom = 0;
  for (let k = 0; k < chunks.length; k++) {
    joined += chunks[k];
    if (joined.length > replay.length) break;
    if (replay.endsWith(joined)) keepFrom = k + 1;
  }
  return chunks.slice(keepFrom);
}

export function openPane(opts: PaneOptions, deps: PaneDeps = DEFAULT_DEPS): PaneController {
  const { client, registry } = deps;
  const path = parseSessionPath(opts.sessionPath);
  const id = path.sessionId;
  let disposed = false;
  let loaded: LoadedTerminal | null = null;
  let theme = opts.theme;
  const cleanups: Array<() => void> = [];

  const sendSize = () => {
    if (!loaded) return;
    try {
      loaded.fit();
    } catch {
      // a host without a size yet
    }
    const { cols, rows } = loaded.term;
    if (cols > 0 && rows > 0) client.resize(id, cols, rows).catch(() => {});
  };

  // The first output parsed after the user's input (its echo, as a rule) is painted at once rather
  // than in the next frame.
  let echoDue = false;
  const write = (data: string) => {
    echoDue = true;
    return client.write(id, data).catch(() => {});
  };

  async function start() {
    let made: LoadedTerminal;
    try {
      made = await deps.loadTerminal(theme);
    } catch (error) {
      console.error("[Terminal] failed to start session", error);
      if (!disposed) opts.onUnsupported();
      return;
    }
    if (disposed) {
      made.term.dispose();
      return;
    }
    loaded = made;
    const { term } = made;

    const bridge = createInputBridge({ send: write, setTimer: (run, ms) => setTimeout(run, ms), clearTimer: (h) => clearTimeout(h as number) });
    let composing = false;
    term.attachCustomKeyEventHandler((e) => {
      if (!isShiftEnter(e) || composing) return true;
      if (e.type === "keydown") write(SHIFT_ENTER_DATA);
      return false;
    });
    term.open(opts.host);
    try {
      made.fit();
    } catch {
      // laid out later; the size observer fits again
    }
    if (opts.autoFocus) term.focus();
    const area = term.textarea;
    if (area) {
      const track = (on: boolean) => () => (composing = on);
      area.addEventListener("compositionstart", track(true));
      area.addEventListener("compositionend", track(false));
      cleanups.push(attachInputBridge(area, bridge));
    } else cleanups.push(() => bridge.detach());
    const onData = term.onData((d) => bridge.data(d));
    cleanups.push(() => onData.dispose());

    // Output that arrives before the session answers waits for its replay. Everything goes to the
    // screen through the pacer, in order.
    let held: string[] | null = [];
    const paintEcho = () => {
      if (!disposed) made.paintNow?.();
    };
    const pacer = createOutputPacer((data, parsed) =>
      term.write(data, () => {
        parsed();
        if (!echoDue) return;
        echoDue = false;
        // after xterm has finished the write it is in (its own work on a parsed write included)
        queueMicrotask(paintEcho);
      }),
    );
    const paint = (data: string) => pacer.write(data);
    cleanups.push(() => pacer.dispose());
    try {
      const offOutput = await client.onOutput(id, (data) => {
        if (held) {
          held.push(data);
          return;
        }
        return paint(data);
      });
      cleanups.push(offOutput);
      const offExit = await client.onExit(id, (code) => {
        registry.remove(id);
        if (path.kind === "agent") deps.agents.markExited(id, code);
        // The exit callback follows the output on screen: the pane may be closed on it.
        void paint(exitLine(code)).then(() => {
          if (!disposed) opts.onExit?.(code);
        });
      });
      cleanups.push(offExit);
    } catch {
      if (!disposed) fail();
      return;
    }
    if (disposed) return;

    if (opts.attach) {
      await client.adopt(id).catch(() => {});
      registry.markLive(id);
      if (disposed) return;
      const pending = held;
      held = null;
      pending.forEach((d) => void paint(d));
      sendSize();
      return;
    }

    const launch = planLaunch({
      path,
      pseudoPath: opts.sessionPath,
      ownerPath: opts.ownerPath || opts.sessionPath,
      workspaceRoot: opts.workspaceRoot ?? "",
      cwd: opts.cwd,
      agent: deps.agents.get(id),
      record: registry.get(id),
      profile: opts.profile,
      unlockedPassword: opts.unlockedPassword,
    });
    let replay: string | null;
    try {
      const answer = await client.create({ ...launch.request, cols: term.cols, rows: term.rows });
      replay = answer?.replay ?? null;
    } catch {
      if (!disposed) fail();
      return;
    }
    if (disposed) {
      client.close(id).catch(() => {});
      registry.remove(id);
      return;
    }
    const pending = held;
    held = null;
    if (replay) void paint(replay);
    (replay ? afterReplay(replay, pending) : pending).forEach((d) => void paint(d));
    registry.markLive(id);
    registry.upsert(launch.record);
    sendSize();
  }

  function fail() {
    opts.onUnsupported();
    teardown();
  }

  function teardown() {
    cleanups.splice(0).forEach((c) => c());
    loaded?.term.dispose();
    loaded = null;
  }

  const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(() => sendSize());
  observer?.observe(opts.host);
  const onUnload = () => void client.close(id).catch(() => {});
  if (opts.attach) window.addEventListener("beforeunload", onUnload);
  void start();

  return {
    setTheme(next) {
      theme = next;
      if (loaded) loaded.term.options.theme = terminalColors(next);
    },
    refit: sendSize,
    focus: () => loaded?.term.focus(),
    dispose() {
      if (disposed) return;
      disposed = true;
      observer?.disconnect();
      if (opts.attach) {
        window.removeEventListener("beforeunload", onUnload);
        client.close(id).catch(() => {});
      }
      teardown();
    },
  };
}
