type ShellInterface = { ready(): void };

declare global {
  interface Window {
    __ORVANE__?: ShellInterface;
  }
}

// Marks the document as mounted and, inside the desktop shell, tells the shell once.
export function signalReady(target: Window = window): boolean {
  target.document.documentElement.dataset.orvaneReady = "true";
  const shell = target.__ORVANE__;
  if (!shell) return false;
  shell.ready();
  return true;
}
