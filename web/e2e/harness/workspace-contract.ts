// Put into a real page: runs the shared workspace contract there, against the page's own storage
// (browser) or, inside the desktop shell, against the real back end.
import { browserWorkspaceApi, desktopWorkspaceApi, getWorkspaceApi } from "@/lib/workspace";
import { type ContractBackend, type ContractResult, runContract } from "@/lib/workspace/testing";

export { base64ToText, textToBase64 } from "@/lib/workspace";
export { browserWorkspaceApi, desktopWorkspaceApi, getWorkspaceApi };

/**
 * Runs every check. Browser storage: each check on a root of its own named after `prefix`.
 * Desktop: each check on the folder `roots[i]`, which the caller made empty beforehand.
 */
export function run(backend: ContractBackend = "browser", options: { prefix?: string; roots?: string[] } = {}): Promise<ContractResult[]> {
  const prefix = options.prefix ?? `contract-${Date.now()}`;
  return runContract((_, i) => (backend === "desktop" ? desktopWorkspaceApi(options.roots![i]) : browserWorkspaceApi(`${prefix}-${i}`)), { backend });
}

export { WORKSPACE_CONTRACT } from "@/lib/workspace/testing";
