// How a pane starts its session: the program, its arguments and folder, the SSH password options,
// and the registry record it writes once the session runs. Pure: the pane gathers the records.
import type { AgentTerminalRecord } from "./agents";
import type { CreateRequest } from "./client";
import type { AgentProvider, SessionPath } from "./paths";
import type { RecordInput, SessionRecord } from "./registry";

/** The part of an SSH profile the pane reads. */
export interface SshProfileInfo {
  id: string;
  name: string;
  auth: "password" | "key" | string;
  secretStore?: "keychain" | "passkey" | string;
  /** The ssh argument list built from the profile. */
  args: string[];
}

export interface LaunchInput {
  path: SessionPath;
  pseudoPath: string;
  ownerPath: string;
  workspaceRoot: string;
  cwd?: string;
  agent?: AgentTerminalRecord;
  record?: SessionRecord;
  profile?: SshProfileInfo | null;
  /** The password unlocked for this profile in this page, if any. */
  unlockedPassword?: string | null;
}

export interface Launch {
  provider: AgentProvider | null;
  folder: string;
  request: Omit<CreateRequest, "cols" | "rows">;
  record: RecordInput;
}

function agentArgs(provider: AgentProvider, input: LaunchInput): string[] {
  const { record, agent, path } = input;
  if (record) {
    const resume = record.resumeSessionId;
    if (provider === "claude") return resume ? ["--resume", resume] : ["--continue"];
    return resume ? ["resume", resume] : ["resume", "--last"];
  }
  const initial = agent?.initialArgs ?? [];
  return provider === "claude" ? ["--session-id", path.sessionId, ...initial] : [...initial];
}

const lastSegment = (folder: string) => folder.split("/").filter(Boolean).pop() ?? "";

export function planLaunch(input: LaunchInput): Launch {
  const { path, agent, record, profile } = input;
  const provider = path.provider ?? record?.provider ?? null;
  const folder = agent?.cwd || record?.cwd || input.cwd || "";
  const ssh = path.kind === "ssh";
  const shell = ssh ? "ssh" : provider;
  let args: string[] | null = null;
  if (ssh) args = profile ? [...profile.args] : null;
  else if (provider) args = agentArgs(provider, input);

  const request: Launch["request"] = { id: path.sessionId, shell, args, cwd: ssh || !folder ? null : folder, loginEnv: provider != null };
  if (ssh && profile?.auth === "password") {
    if (profile.secretStore === "passkey") {
      if (input.unlockedPassword) request.sshPassword = input.unlockedPassword;
    } else request.sshKeychainId = profile.id;
  }

  let label: string;
  if (path.kind === "agent") label = agent?.label || provider || "agent";
  else if (ssh) label = profile?.name || "SSH";
  else label = lastSegment(folder) || "Terminal";
  const resume = record?.resumeSessionId ?? (path.kind === "agent" && path.provider === "claude" ? path.sessionId : undefined);
  return {
    provider,
    folder,
    request,
    record: {
      id: path.sessionId,
      pseudoPath: input.pseudoPath,
      ownerPath: input.ownerPath,
      workspaceRoot: agent?.workspaceRoot || record?.workspaceRoot || input.workspaceRoot,
      cwd: ssh ? "" : folder,
      label,
      kind: path.kind,
      provider,
      ...(resume ? { resumeSessionId: resume } : {}),
    },
  };
}

/** The line written when the session's process ends. */
export function exitLine(code: number | null): string {
  return `\r\n[process exited${code === null ? "" : ` (${code})`}]\r\n`;
}
