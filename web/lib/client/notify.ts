import { invoke, isBuilt, isDesktop } from "./shell";

async function browserNotify(title: string, body: string): Promise<boolean> {
  try {
    if (typeof window === "undefined" || typeof window.Notification === "undefined") return false;
    const N = window.Notification;
    let permission = N.permission;
    if (permission === "default") permission = await N.requestPermission();
    if (permission !== "granted") return false;
    new N(title, { body });
    return true;
  } catch {
    return false;
  }
}

/**
 * Posts a notification: the desktop's `notify_os`, else the browser's notification facility
 * (asking for permission only while it is undecided), which the desktop uses too while its shell
 * has no `notify_os`. Answers whether it was posted.
 */
export async function notify(title: string, body: string): Promise<boolean> {
  if (!isDesktop() || !isBuilt("notify_os")) return browserNotify(title, body);
  try {
    await invoke("notify_os", { title, body });
    return true;
  } catch {
    return false;
  }
}
