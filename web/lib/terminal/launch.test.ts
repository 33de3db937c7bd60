import { describe, expect, it } from "vitest";

import type { AgentTerminalRecord } from "./agents";
import { exitLine, planLaunch, type LaunchInput, type SshProfileInfo } from "./launch";
import { parseSessionPath } from "./paths";
import type { SessionRecord } from "./registry";

const record = (over: Partial<SessionRecord> = {}): SessionRecord => ({
  id: "s1",
  pseudoPath: "terminal://local/s1",
  ownerPath: "terminal://local/s1",
  workspaceRoot: "/ws",
  cwd: "/ws/old",
  label: "old",
  kind: "local",
  provider: null,
  activity: "idle",
  createdAt: 1,
  ...over,
});
const agent = (over: Partial<AgentTerminalRecord> = {}): AgentTerminalRecord => ({
  id: "s1",
  provider: "claude",
  cwd: "/repo",
  workspaceRoot: "/ws2",
  label: "AI PR",
  initialArgs: ["write the PR"],
  status: "running",
  exitCode: null,
  createdAt: 1,
  ...over,
});
const profile = (port: number, auth = "key", secretStore?: string): SshProfileInfo => ({
  id: "p1",
  name: "box",
  auth,
  secretStore,
  args: port === 22 ? ["me@box"] : ["-p", String(port), "me@box"],
});

const plan = (pseudoPath: string, over: Partial<LaunchInput> = {}) =>
  planLaunch({ path: parseSessionPath(pseudoPath), pseudoPath, ownerPath: pseudoPath, workspaceRoot: "/ws", ...over });

describe("starting a session", () => {
  it.each<[string, string, Partial<LaunchInput>, string | null, string[] | null, boolean]>([
    ["a new claude agent", "terminal://agent/claude/s1", { agent: agent() }, "claude", ["--session-id", "s1", "write the PR"], true],
    [
      "claude resumed by id",
      "terminal://agent/claude/s1",
      { record: record({ provider: "claude", resumeSessionId: "r9" }) },
      "claude",
      ["--resume", "r9"],
      true,
    ],
    ["claude without an id continues", "terminal://agent/claude/s1", { record: record({ provider: "claude" }) }, "claude", ["--continue"], true],
    ["a new codex agent", "terminal://agent/codex/s1", { agent: agent({ provider: "codex", initialArgs: ["fix it"] }) }, "codex", ["fix it"], true],
    ["a new codex agent without arguments", "terminal://agent/codex/s1", { agent: agent({ provider: "codex", initialArgs: [] }) }, "codex", [], true],
    [
      "codex resumed by id",
      "terminal://agent/codex/s1",
      { record: record({ provider: "codex", resumeSessionId: "r9" }) },
      "codex",
      ["resume", "r9"],
      true,
    ],
    ["codex resumes the last", "terminal://agent/codex/s1", { record: record({ provider: "codex" }) }, "codex", ["resume", "--last"], true],
    [
      "a shell where claude was seen",
      "terminal://local/s1",
      { record: record({ provider: "claude", resumeSessionId: "r9" }) },
      "claude",
      ["--resume", "r9"],
      true,
    ],
    ["a plain shell", "terminal://local/s1", { cwd: "/ws/sub" }, null, null, false],
    ["an unknown agent is a plain shell", "terminal://agent/rm/s1", {}, null, null, false],
    ["ssh on port 22", "terminal://ssh/p1/s1", { profile: profile(22) }, "ssh", ["me@box"], false],
    ["ssh on port 2222", "terminal://ssh/p1/s1", { profile: profile(2222) }, "ssh", ["-p", "2222", "me@box"], false],
  ])("%s", (_name, path, input, shell, args, loginEnv) => {
    const { request } = plan(path, input);
    expect(request.shell).toBe(shell);
    expect(request.args).toEqual(args);
    expect(request.loginEnv).toBe(loginEnv);
  });

  it("takes the folder from the agent record, then the registry, then the pane; none for ssh", () => {
    expect(plan("terminal://agent/claude/s1", { agent: agent(), record: record(), cwd: "/pane" }).request.cwd).toBe("/repo");
    expect(plan("terminal://local/s1", { record: record(), cwd: "/pane" }).request.cwd).toBe("/ws/old");
    expect(plan("terminal://local/s1", { cwd: "/pane" }).request.cwd).toBe("/pane");
    expect(plan("terminal://local/s1", {}).request.cwd).toBeNull();
    expect(plan("terminal://ssh/p1/s1", { cwd: "/pane", profile: profile(22) }).request.cwd).toBeNull();
  });

  it("passes the ssh password options by where the profile keeps its secret", () => {
    const keychain = plan("terminal://ssh/p1/s1", { profile: profile(22, "password") }).request;
    expect(keychain).toMatchObject({ sshKeychainId: "p1" });
    expect(keychain.sshPassword).toBeUndefined();
    const vault = plan("terminal://ssh/p1/s1", { profile: profile(22, "password", "passkey"), unlockedPassword: "pw" }).request;
    expect(vault).toMatchObject({ sshPassword: "pw" });
    expect(vault.sshKeychainId).toBeUndefined();
    const locked = plan("terminal://ssh/p1/s1", { profile: profile(22, "password", "passkey") }).request;
    expect(locked.sshPassword).toBeUndefined();
    expect(plan("terminal://ssh/p1/s1", { profile: profile(22, "key") }).request.sshKeychainId).toBeUndefined();
  });

  it.each<[string, string, Partial<LaunchInput>, Partial<SessionRecord>]>([
    [
      "a new claude agent remembers its own id",
      "terminal://agent/claude/s1",
      { agent: agent() },
      { label: "AI PR", workspaceRoot: "/ws2", cwd: "/repo", kind: "agent", provider: "claude", resumeSessionId: "s1" },
    ],
    [
      "a codex agent has no id yet",
      "terminal://agent/codex/s1",
      { agent: agent({ provider: "codex", label: "" }) },
      { label: "codex", resumeSessionId: undefined },
    ],
    ["a shell is named by its folder", "terminal://local/s1", { cwd: "/ws/sub/" }, { label: "sub", cwd: "/ws/sub/", kind: "local", provider: null }],
    ["a shell without a folder", "terminal://local/s1", {}, { label: "Terminal", cwd: "" }],
    ["ssh by the profile's name", "terminal://ssh/p1/s1", { profile: profile(22) }, { label: "box", cwd: "", kind: "ssh" }],
    ["ssh without a profile", "terminal://ssh/p1/s1", {}, { label: "SSH" }],
  ])("records %s", (_name, path, input, expected) => {
    const r = plan(path, input).record;
    for (const [k, v] of Object.entries(expected)) expect(r[k as keyof typeof r], k).toEqual(v);
  });

  it("writes the exit line with the code when there is one", () => {
    expect(exitLine(0)).toBe("\r\n[process exited (0)]\r\n");
    expect(exitLine(null)).toBe("\r\n[process exited]\r\n");
  });
});
