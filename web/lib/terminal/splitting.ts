// The new pane of a split: its session path by the tab's kind, and for an agent tab the agent
// record its pane starts from.
import { agentTerminals } from "./agents";
import { agentSessionPath, localSessionPath, newSessionId, parseSessionPath, SESSION_PATH_PREFIX } from "./paths";
import { sessionRegistry } from "./registry";
import type { SplitLeaf } from "./split";

const lastName = (p: string) => p.replace(/\\/g, "/").split("/").filter(Boolean).pop() ?? "";

/** A new leaf beside a pane of the tab `rootPath`, at `folder` (may be ""). */
export function newSplitLeaf(rootPath: string, workspaceRoot: string, folder: string, id: string = newSessionId()): SplitLeaf {
  const root = parseSessionPath(rootPath);
  let path: string;
  if (root.kind === "ssh") path = `${SESSION_PATH_PREFIX}ssh/${root.profileId}/${id}`;
  else if (root.kind === "agent" && root.provider) {
    agentTerminals.register({ id, provider: root.provider, cwd: folder, workspaceRoot, label: lastName(folder) || root.provider });
    sessionRegistry.markLive(id);
    path = agentSessionPath(root.provider, id);
  } else path = localSessionPath(id);
  return { type: "leaf", id, path, ...(folder ? { cwd: folder } : {}) };
}
