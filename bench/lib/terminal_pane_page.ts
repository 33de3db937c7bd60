// The terminal pane's own road inside the application's page, for the pane benchmark: a pane whose
// session runs a given command (in place of the user's shell), with a count of the bytes xterm has
// parsed, and keys given to a pane over `cat`, whose echoes the driver times to the window's paint.
import type { Terminal } from "@xterm/xterm";

import {
  agentTerminals,
  openPane,
  sessionRegistry,
  terminalClient,
  type PaneDeps,
} from "@/lib/terminal";
import { loadXterm } from "@/lib/terminal/xterm";

interface Mounted {
  term: Terminal;
  parsed: () => number;
  outputs: (listener: (data: string) => void) => void;
  exited: Promise<void>;
  started: () => number;
  dispose: () => void;
}

function mount(id: string, shell: string, args: string[]): Promise<Mounted> {
  let term: Terminal | null = null;
  let parsed = 0;
  let startedAt = 0;
  let onOutput: (data: string) => void = () => {};
  let exit: () => void = () => {};
  const exited = new Promise<void>((r) => (exit = r));
  const client: PaneDeps["client"] = {
    ...terminalClient,
    create: (req) => {
      startedAt = performance.now();
      return terminalClient.create({
        ...req,
        shell,
        args,
        cwd: null,
        cols: 120,
        rows: 40,
      });
    },
    onOutput: (sid, handler) =>
      terminalClient.onOutput(sid, async (data) => {
        onOutput(data);
        await handler(data);
        parsed += data.length;
      }),
  };
  const host = document.createElement("div");
  host.style.cssText =
    "position:fixed;left:0;top:0;width:1000px;height:640px;z-index:100000";
  document.body.appendChild(host);
  return new Promise((resolve, reject) => {
    const pane = openPane(
      {
        host,
        sessionPath: `terminal://local/${id}`,
        theme: "dark",
        onExit: () => exit(),
        onUnsupported: () => reject(new Error("unsupported")),
      },
      {
        client,
        registry: sessionRegistry,
        agents: agentTerminals,
        loadTerminal: async (theme) => {
          const loaded = await loadXterm(theme);
          term = loaded.term as unknown as Terminal;
          queueMicrotask(() =>
            resolve({
              term: term!,
              parsed: () => parsed,
              outputs: (l) => void (onOutput = l),
              exited,
              started: () => startedAt,
              dispose: () => {
                pane.dispose();
                host.remove();
              },
            }),
          );
          return loaded;
        },
      },
    );
  });
}

/** `cat` of the file into a pane: milliseconds from create to the painted last frame, and bytes parsed. */
export async function paint(
  file: string,
  id: string,
): Promise<{ ms: number; bytes: number }> {
  const quoted = `'${file.replace(/'/g, "'\\''")}'`;
  const m = await mount(id, "/bin/sh", [
    "-c",
    `stty -onlcr; exec cat ${quoted}`,
  ]);
  await m.exited;
  await new Promise<void>((r) => m.term.write("", r));
  await new Promise((r) => requestAnimationFrame(() => r(null)));
  const ms = performance.now() - m.started();
  const bytes = m.parsed();
  m.dispose();
  return { ms, bytes };
}

let typing: Mounted | null = null;

/** A pane over `cat` (the line discipline echoes what it is given), for `key`. */
export async function keysOpen(id: string): Promise<null> {
  const m = await mount(id, "/bin/cat", []);
  // the session is up once create answered
  while (m.started() === 0) await new Promise((r) => setTimeout(r, 10));
  await new Promise((r) => setTimeout(r, 300));
  typing = m;
  return null;
}

/**
 * Key `i` given to the pane: resolves once xterm has rendered its echo into the pane's rows
 * (at once or in the next frame, as the pane does it). The driver times from before this call to
 * the window's next paint of the web view after the answer, which is the paint that shows it.
 */
export async function key(i: number): Promise<null> {
  const m = typing!;
  const key = String.fromCharCode(97 + (i % 26));
  let seen = false;
  const rendered = new Promise<void>((r) => {
    const off = m.term.onRender(() => {
      if (!seen) return;
      off.dispose();
      r();
    });
  });
  m.outputs((d) => {
    if (d.includes(key)) seen = true;
  });
  m.term.input(key, true);
  await rendered;
  if (i % 60 === 59) m.term.input("\r", true);
  return null;
}

export function keysClose(): null {
  typing?.dispose();
  typing = null;
  return null;
}
