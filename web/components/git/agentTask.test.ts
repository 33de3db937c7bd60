import { afterEach, describe, expect, it, vi } from "vitest";

import { gitViews } from "@/lib/git";
import { openAgentTerminal, type AgentTerminalRequest } from "@/lib/terminal";

import { runGitAgentTask } from "./agentTask";

vi.mock("@/lib/terminal", async (original) => ({ ...(await original<typeof import("@/lib/terminal")>()), openAgentTerminal: vi.fn() }));
const opener = vi.mocked(openAgentTerminal);

describe("the git window's agent runs", () => {
  afterEach(() => {
    opener.mockReset();
    gitViews.closeWindow();
  });

  it("open a claude pane in the repository with the prompt as its one argument, then close the window", () => {
    const asked: AgentTerminalRequest[] = [];
    opener.mockImplementation((r) => (asked.push(r), "terminal://agent/claude/x"));
    gitViews.openWindow("/repo");
    runGitAgentTask("/repo", { prompt: "/pr --dry-run", label: "Plan only (dry-run)" });
    expect(asked).toEqual([expect.objectContaining({ provider: "claude", cwd: "/repo", label: "Plan only (dry-run)", initialArgs: ["/pr --dry-run"] })]);
    expect(gitViews.get().window).toBeNull();
  });

  it("keep the window when no pane opened", () => {
    opener.mockReturnValue(null);
    gitViews.openWindow("/repo");
    runGitAgentTask("/repo", { prompt: "/pr", label: "Create PR with AI (auto grouping)" });
    expect(gitViews.get().window).not.toBeNull();
  });
});
