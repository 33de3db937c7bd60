import { invoke, isDesktop } from "./shell";

function singlePath(answer: unknown): string | null {
  return typeof answer === "string" ? answer : null;
}

/** The native folder dialog; callers check isDesktop() first. */
export async function pickWorkspaceFolder(): Promise<string | null> {
  const answer = await invoke("plugin:dialog|open", {
    options: { directory: true, multiple: false, title: "Select a workspace folder" },
  });
  return singlePath(answer);
}

/** The iCloud workspace location on the desktop; null elsewhere. */
export async function icloudLocation(): Promise<string | null> {
  if (!isDesktop()) return null;
  return singlePath(await invoke("icloud_workspace_root"));
}

export const ICLOUD_UNAVAILABLE = "The iCloud orvane folder is unavailable on this Mac.";

/** The native folder dialog starting in the iCloud location. */
export async function pickIcloudFolder(): Promise<string | null> {
  if (!isDesktop()) return null;
  const start = await icloudLocation();
  if (start == null) throw new Error(ICLOUD_UNAVAILABLE);
  const answer = await invoke("plugin:dialog|open", {
    options: { directory: true, multiple: false, defaultPath: start, title: "Select an iCloud workspace folder" },
  });
  return singlePath(answer);
}
