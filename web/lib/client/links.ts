import { invoke, isBuilt, isDesktop } from "./shell";

/** True for a text that begins with "http://" or "https://", letters compared without regard to case. */
export function isOutsideAddress(url: unknown): url is string {
  return typeof url === "string" && /^https?:\/\//i.test(url);
}

type WindowOpen = typeof window.open;

/** The window-opening function as it was before any link interception replaced it. */
let keptOpen: WindowOpen | null = null;
/** Interceptions installed and not yet removed. */
let installed = 0;

function browserOpen(url: string): void {
  try {
    const open = keptOpen ?? window.open;
    open.call(window, url, "_blank", "noopener,noreferrer");
  } catch {
    // a blocked pop-up is not an error of ours
  }
}

/**
 * Opens an outside address in the user's browser: the desktop's `open_url`, else (or when it
 * fails) a new browsing context. Any other text is ignored.
 */
export async function openOutsideLink(url: string): Promise<void> {
  if (!isOutsideAddress(url)) return;
  if (isDesktop()) {
    try {
      await invoke("open_url", { url });
      return;
    } catch {
      // falls back to the browser opening below
    }
  }
  browserOpen(url);
}

/** Opens an outside address in an in-app web window on the desktop, else in a new browsing context. */
export async function openWebWindow(url: string, title?: string | null): Promise<void> {
  if (!isOutsideAddress(url)) return;
  if (!isDesktop()) {
    browserOpen(url);
    return;
  }
  if (!isBuilt("open_web_window")) return openOutsideLink(url);
  try {
    await invoke("open_web_window", { url, title: title ?? null });
  } catch {
    await openOutsideLink(url);
  }
}

function targetText(target: unknown): string {
  if (typeof target === "string") return target;
  if (target == null) return "";
  try {
    return String(target);
  } catch {
    return "";
  }
}

/**
 * On the desktop, routes every outside link of the page to the user's browser: page calls of
 * `window.open` with an outside address, and primary-button clicks on anchors whose `href` is one.
 * Returns the function that undoes it; elsewhere nothing is installed.
 */
export function installLinkInterception(): () => void {
  if (!isDesktop()) return () => {};
  const kept = window.open;
  if (installed++ === 0) keptOpen = kept;
  const replacement = function (this: unknown, target?: string | URL, name?: string, features?: string) {
    const text = targetText(target);
    if (isOutsideAddress(text)) {
      void openOutsideLink(text);
      return null;
    }
    return kept.call(window, target, name, features);
  } as WindowOpen;
  window.open = replacement;

  const onClick = (event: MouseEvent) => {
    if (event.defaultPrevented || event.button !== 0) return;
    const start = event.target;
    if (!(start instanceof Element)) return;
    const anchor = start.closest("a[href]");
    if (!anchor) return;
    const href = anchor.getAttribute("href") ?? "";
    if (!isOutsideAddress(href)) return;
    event.preventDefault();
    event.stopPropagation();
    void openOutsideLink(href);
  };
  document.addEventListener("click", onClick, true);

  let removed = false;
  return () => {
    if (removed) return;
    removed = true;
    if (window.open === replacement) window.open = kept;
    if (--installed === 0) keptOpen = null;
    document.removeEventListener("click", onClick, true);
  };
}
