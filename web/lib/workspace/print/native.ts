import { invoke, isDesktop, listen, type Unlisten } from "@/lib/client";

/** A print that never reports its end is given up after this long. */
export const PRINT_TIMEOUT_MS = 600_000;
export const PRINT_FINISHED_EVENT = "print://finished";

/**
 * How a native print ended: the shell's "print://finished" event, the time limit, or the
 * browser's own print dialog (off the desktop, or after the desktop's print failed).
 */
export type PrintOutcome = "finished" | "timeout" | "browser";

function browserPrint(): void {
  try {
    window.print();
  } catch {
    // a page that may not print has nothing more to do
  }
}

/**
 * Prints the window as it is. On the desktop it subscribes to "print://finished" before calling
 * `print_main_window`, and completes on the first of the event, the time limit, or a failure of
 * the call or the subscription (which shows the browser's print dialog instead). The
 * subscription is always removed.
 */
export function nativePrint(timeoutMs = PRINT_TIMEOUT_MS): Promise<PrintOutcome> {
  if (!isDesktop()) {
    browserPrint();
    return Promise.resolve("browser");
  }
  return new Promise<PrintOutcome>((resolve) => {
    let settled = false;
    let unlisten: Unlisten | null = null;
    const finish = (outcome: PrintOutcome) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      if (outcome === "browser") browserPrint();
      if (unlisten) void unlisten().catch(() => {});
      resolve(outcome);
    };
    const timer = setTimeout(() => finish("timeout"), timeoutMs);
    listen(PRINT_FINISHED_EVENT, () => finish("finished")).then(
      (u) => {
        if (settled) {
          void u().catch(() => {});
          return;
        }
        unlisten = u;
        invoke("print_main_window").catch(() => finish("browser"));
      },
      () => finish("browser"),
    );
  });
}
