import { useQueries } from "@tanstack/react-query";
import { getWorkspaceApi } from "@/lib/workspace/api";
import { STALE_MS, workspaceKeys } from "@/lib/workspace/data/keys";

export type FolderKind = "project" | "notes";

/** Files whose presence at the top of a folder marks a source-code project. */
export const PROJECT_FILES = [
  "package.json",
  "tsconfig.json",
  "jsconfig.json",
  "deno.json",
  "Cargo.toml",
  "go.mod",
  "pyproject.toml",
  "setup.py",
  "requirements.txt",
  "Pipfile",
  "pom.xml",
  "build.gradle",
  "build.gradle.kts",
  "composer.json",
  "Gemfile",
  "Makefile",
  "CMakeLists.txt",
  "pubspec.yaml",
] as const;

/** "project" when any project file at the top of the folder can be read, else "notes". */
export async function detectFolderKind(root: string): Promise<FolderKind> {
  const api = getWorkspaceApi(root);
  try {
    await Promise.any(PROJECT_FILES.map((name) => api.readFileData(name)));
    return "project";
  } catch {
    return "notes";
  }
}

/** The kind of each folder by root ("notes" until known), cached per root for five minutes. */
export function useFolderKinds(folders: ReadonlyArray<{ root: string }>): Record<string, FolderKind> {
  const results = useQueries({
    queries: folders.map((f) => ({
      queryKey: workspaceKeys.workspaceKind(f.root),
      queryFn: () => detectFolderKind(f.root),
      staleTime: STALE_MS.workspaceKind,
      enabled: f.root !== "",
    })),
  });
  const kinds: Record<string, FolderKind> = {};
  folders.forEach((f, i) => {
    kinds[f.root] = results[i]?.data ?? "notes";
  });
  return kinds;
}
