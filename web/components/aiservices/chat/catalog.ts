// The global chat's catalogue of known workspaces (the open one first, then the tabs and the
// recent ones): ids, names, descriptions from the workspace information, folders, to-do lists.
import type { GlobalWorkspace } from "@/lib/ai";
import { normalizeRoot } from "@/lib/paths";
import { workspaceDisplayName } from "@/lib/reminders";
import { readSettingsSlice, todoSettings } from "@/lib/settings";
import { BROWSER_ROOT } from "@/lib/client";
import { displayName, knownRoots, readRecentWorkspaces, readTabs, readWorkspaceInfo, workspaceFolders } from "@/lib/workspace";

const description = (parts: ReadonlyArray<string | undefined>) =>
  parts
    .filter((p): p is string => !!p && p.trim() !== "")
    .join(" · ")
    .replace(/\s+/g, " ")
    .trim()
    .slice(0, 700);

export function workspaceCatalog(openRoot: string | null): GlobalWorkspace[] {
  const seen = new Set<string>();
  const roots: string[] = [];
  for (const r of [...(openRoot ? [openRoot] : []), ...readTabs(), ...readRecentWorkspaces()]) {
    const key = normalizeRoot(r);
    if (seen.has(key)) continue;
    seen.add(key);
    roots.push(r);
  }
  const known = knownRoots();
  return roots.map((root) => {
    const info = readWorkspaceInfo(root);
    const name = info.displayName || (root === BROWSER_ROOT ? "Browser workspace" : displayName(root));
    const listed = workspaceFolders(localStorage, root, known, name);
    const folders = listed.map((f, i) => ({ root: f.root, name: f.name, main: i === 0 }));
    const todo = readSettingsSlice(root, todoSettings, { displayName: workspaceDisplayName(root) });
    return {
      workspaceId: info.workspaceId || info.folderId || listed[0]?.folderId || normalizeRoot(root),
      root,
      name,
      description: description([info.description, info.overview, info.prd]),
      active: openRoot != null && normalizeRoot(root) === normalizeRoot(openRoot),
      folders: folders.length ? folders : [{ root, name, main: true }],
      todoListName: todo.todoListName,
      todoGroups: todo.todoGroups,
    };
  });
}
