import { afterEach, describe, expect, it } from "vitest";

import { gitViews } from "@/lib/git";
import { registerAgentTerminalOpener, type AgentTerminalRequest } from "@/lib/workspace";

import { runGitAgentTask } from "./agentTask";

describe("the git window's agent runs", () => {
  let off: (() => void) | null = null;
  afterEach(() => {
    off?.();
    gitViews.closeWindow();
  });

  it("open a claude pane in the repository with the prompt as its one argument, then close the window", () => {
    const asked: AgentTerminalRequest[] = [];
    off = registerAgentTerminalOpener((r) => (asked.push(r), "terminal://agent/claude/x"));
    gitViews.openWindow("/repo");
    runGitAgentTask("/repo", { prompt: "/pr --dry-run", label: "Plan only (dry-run)" });
    expect(asked).toEqual([expect.objectContaining({ provider: "claude", cwd: "/repo", label: "Plan only (dry-run)", initialArgs: ["/pr --dry-run"] })]);
    expect(gitViews.get().window).toBeNull();
  });

  it("keep the window when no pane opened", () => {
    off = registerAgentTerminalOpener(() => null);
    gitViews.openWindow("/repo");
    runGitAgentTask("/repo", { prompt: "/pr", label: "Create PR with AI (auto grouping)" });
    expect(gitViews.get().window).not.toBeNull();
  });
});
