import { BUILT_COMMANDS, type CommandArgs, type CommandName } from "@/lib/commands.generated";

/** The script interface that the desktop shell installs in the top frame of its windows. */
export interface ShellInterface {
  label: string;
  invoke(cmd: string, args?: object): Promise<unknown>;
  /** A handler's promise holds back the shell's next events of a stream until it settles. */
  listen(event: string, handler: (payload: unknown) => unknown): Promise<() => Promise<void>>;
  ready(): void;
  /** The commands this shell has handlers for, when it says (test shells do); else `BUILT_COMMANDS`. */
  commands?: readonly string[];
}

function shell(): ShellInterface | undefined {
  if (typeof window === "undefined") return undefined;
  return (window as unknown as { __ORVANE__?: ShellInterface }).__ORVANE__;
}

/** True exactly when the page runs inside the desktop shell; read afresh at every call. */
export function isDesktop(): boolean {
  return shell() != null;
}

const BUILT: ReadonlySet<string> = new Set(BUILT_COMMANDS);

/**
 * Whether the desktop shell can run `cmd`: features whose back end has not landed yet skip their
 * calls (or take their off-desktop road) instead of failing on "Command … not found".
 */
export function isBuilt(cmd: CommandName): boolean {
  const listed = shell()?.commands;
  return listed ? listed.includes(cmd) : BUILT.has(cmd);
}

/** Commands of the shell's own facilities (dialogs, events, windows); they bypass the command table. */
export type ShellFacilityCommand = `plugin:${string}`;

type ArgsOf<N extends CommandName> = Record<string, never> extends CommandArgs[N] ? [args?: CommandArgs[N]] : [args: CommandArgs[N]];

/**
 * Calls a back-end command. The name and arguments reach the shell unchanged (an omitted
 * argument object is sent as {}); the promise settles with whatever the shell answers:
 * no timeout, no retry, no rewriting of the error (a plain message string for our commands).
 */
export function invoke<R = unknown, N extends CommandName = CommandName>(cmd: N, ...args: ArgsOf<N>): Promise<R>;
export function invoke<R = unknown>(cmd: ShellFacilityCommand, args?: object): Promise<R>;
export function invoke(cmd: string, args?: object): Promise<unknown> {
  const s = shell();
  if (!s) return Promise.reject(new Error(`${cmd} is only available in the desktop app`));
  return s.invoke(cmd, args ?? {});
}

export type Unlisten = () => Promise<void>;

/**
 * Subscribes to a back-end event; the handler gets the payload alone (null for unit events). A
 * promise the handler returns is passed back to the shell, which holds a stream's further events
 * (a terminal's output) while too many wait for such promises.
 * The unlisten function stops local delivery at once and then unregisters in the shell.
 * Off the desktop nothing is ever delivered and the unlisten function does nothing.
 */
export async function listen<T = unknown>(event: string, handler: (payload: T) => unknown): Promise<Unlisten> {
  const s = shell();
  if (!s) return async () => {};
  let active = true;
  const remote = await s.listen(event, (payload) => (active ? handler((payload ?? null) as T) : undefined));
  let done: Promise<void> | null = null;
  return () => {
    active = false;
    done ??= Promise.resolve().then(() => remote());
    return done;
  };
}

/**
 * listen() for callers with a synchronous teardown (effects): the returned function may run
 * before the subscription exists; the unlisten function is then called as soon as it arrives.
 */
export function listenScoped<T = unknown>(event: string, handler: (payload: T) => void): () => void {
  let disposed = false;
  let unlisten: Unlisten | null = null;
  listen<T>(event, (payload) => {
    if (!disposed) handler(payload);
  }).then(
    (u) => {
      if (disposed) void u().catch(() => {});
      else unlisten = u;
    },
    () => {},
  );
  return () => {
    if (disposed) return;
    disposed = true;
    if (unlisten) void unlisten().catch(() => {});
  };
}

/** Display text of any rejection: the message of an error object, else the string form. */
export function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (error && typeof error === "object" && typeof (error as { message?: unknown }).message === "string") {
    return (error as { message: string }).message;
  }
  return String(error);
}
