import { afterAll, describe, expect, it } from "vitest";

import { agentTerminals, parseSessionPath, sessionRegistry } from "@/lib/terminal";
import { openAgentTerminal } from "@/lib/workspace";

import { contributeTerminal } from "./contribute";

describe("opening an agent pane from another feature", () => {
  const off = contributeTerminal();
  afterAll(off);

  it("registers a claude session with its prompt and marks it live", () => {
    const path = openAgentTerminal({ provider: "claude", cwd: "/repo", workspaceRoot: "/ws", label: "AI PR", initialArgs: ["draft the PR"] });
    const parsed = parseSessionPath(path ?? "");
    expect(parsed).toMatchObject({ kind: "agent", provider: "claude" });
    expect(agentTerminals.get(parsed.sessionId)).toMatchObject({ cwd: "/repo", label: "AI PR", initialArgs: ["draft the PR"], status: "running" });
    expect(sessionRegistry.isLive(parsed.sessionId)).toBe(true);
  });

  it("refuses a provider that is not a known agent CLI", () => {
    const before = agentTerminals.list().length;
    expect(openAgentTerminal({ provider: "sh" as "claude", cwd: "/repo", workspaceRoot: "/ws", label: "x" })).toBeNull();
    expect(agentTerminals.list()).toHaveLength(before);
  });
});
