// Terminal session paths: "terminal://local/<session>", "terminal://ssh/<profile>/<session>" and
// "terminal://agent/<provider>/<session>". The session id is also the back end's session id.
export const SESSION_PATH_PREFIX = "terminal://";

export type SessionKind = "local" | "ssh" | "agent";
export type AgentProvider = "claude" | "codex";
export const AGENT_PROVIDERS: readonly AgentProvider[] = ["claude", "codex"];

export interface SessionPath {
  kind: SessionKind;
  sessionId: string;
  /** The SSH profile id ("" when missing); only for `ssh`. */
  profileId: string;
  /** The agent CLI; null unless the path names one of the known providers. */
  provider: AgentProvider | null;
}

/** A known agent CLI, or null: anything else a path or a store holds never names a program. */
export function agentProvider(raw: unknown): AgentProvider | null {
  return AGENT_PROVIDERS.includes(raw as AgentProvider) ? (raw as AgentProvider) : null;
}

/**
 * Reads a session path: the first segment picks the kind (anything but "ssh" and "agent" is a
 * local shell); a missing segment reads as empty. An agent segment other than "claude" or
 * "codex" gives no provider, so it cannot choose the program a session runs.
 */
export function parseSessionPath(path: string): SessionPath {
  const rest = path.startsWith(SESSION_PATH_PREFIX) ? path.slice(SESSION_PATH_PREFIX.length) : path;
  const seg = rest.split("/");
  const at = (i: number) => seg[i] ?? "";
  if (seg[0] === "ssh") return { kind: "ssh", sessionId: at(2), profileId: at(1), provider: null };
  if (seg[0] === "agent") return { kind: "agent", sessionId: at(2), profileId: "", provider: agentProvider(at(1)) };
  return { kind: "local", sessionId: at(1), profileId: "", provider: null };
}

/** The session id of a session path; "" for a text that is not one. */
export function sessionIdOfPath(path: string): string {
  if (!path.startsWith(SESSION_PATH_PREFIX)) return "";
  return parseSessionPath(path).sessionId;
}

export const localSessionPath = (id: string) => `${SESSION_PATH_PREFIX}local/${id}`;
export const agentSessionPath = (provider: AgentProvider, id: string) => `${SESSION_PATH_PREFIX}agent/${provider}/${id}`;

/** A fresh session id (a random UUID). */
export function newSessionId(): string {
  return crypto.randomUUID();
}
