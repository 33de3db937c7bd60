// The git window's agent runs ("AI PR"): a new claude terminal in the repository with the prompt
// as its one argument; the window closes once the pane is opened.
import { gitViews } from "@/lib/git";
import { openAgentTerminal } from "@/lib/terminal";
import { workspaceSnapshot } from "@/lib/workspace";

export function runGitAgentTask(repoRoot: string, task: { prompt: string; label: string }): void {
  const path = openAgentTerminal({
    provider: "claude",
    cwd: repoRoot,
    workspaceRoot: workspaceSnapshot().root ?? repoRoot,
    label: task.label,
    initialArgs: [task.prompt],
  });
  if (path) gitViews.closeWindow();
}
