import { afterEach, describe, expect, it, vi } from "vitest";

import { PDF_WORKER_IDLE_TIMEOUT_MS, PDF_WORKER_START_DELAY_MS, startPdfWorkerWhenIdle } from "./pdfWorkerStart";

type Target = Parameters<typeof startPdfWorkerWhenIdle>[1];

/** A window with workers, timers and, when `idle`, an idle callback run by `runIdle`. */
function fakeWindow(idle: boolean) {
  const callbacks = new Map<number, () => void>();
  let next = 1;
  const requested: { timeout: number }[] = [];
  const target = {
    Worker: class {},
    setTimeout: (run: () => void, ms: number) => setTimeout(run, ms),
    clearTimeout: (id: ReturnType<typeof setTimeout>) => clearTimeout(id),
    ...(idle && {
      requestIdleCallback: (run: () => void, options: { timeout: number }) => {
        requested.push(options);
        callbacks.set(next, run);
        return next++;
      },
      cancelIdleCallback: (handle: number) => callbacks.delete(handle),
    }),
  };
  const runIdle = () => {
    for (const run of [...callbacks.values()]) run();
    callbacks.clear();
  };
  return { target: target as unknown as Target, runIdle, requested };
}

afterEach(() => {
  vi.useRealTimers();
});

describe("pdf.js's worker started once the window is idle", () => {
  it("starts when the window is first idle, once, with a deadline for a window never idle", () => {
    const start = vi.fn(() => Promise.resolve());
    const { target, runIdle, requested } = fakeWindow(true);
    startPdfWorkerWhenIdle(start, target);
    expect(start).not.toHaveBeenCalled();
    expect(requested).toEqual([{ timeout: PDF_WORKER_IDLE_TIMEOUT_MS }]);
    runIdle();
    runIdle();
    expect(start).toHaveBeenCalledTimes(1);
  });

  it("starts after a delay where the page has no idle callback (WebKit)", () => {
    vi.useFakeTimers();
    const start = vi.fn(() => Promise.resolve());
    startPdfWorkerWhenIdle(start, fakeWindow(false).target);
    vi.advanceTimersByTime(PDF_WORKER_START_DELAY_MS - 1);
    expect(start).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(start).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["with an idle callback", true],
    ["without one", false],
  ])("starts nothing once cancelled, %s", (_, idle) => {
    vi.useFakeTimers();
    const start = vi.fn(() => Promise.resolve());
    const { target, runIdle } = fakeWindow(idle);
    const cancel = startPdfWorkerWhenIdle(start, target);
    cancel();
    runIdle();
    vi.advanceTimersByTime(PDF_WORKER_START_DELAY_MS + PDF_WORKER_IDLE_TIMEOUT_MS);
    expect(start).not.toHaveBeenCalled();
  });

  it("does nothing where the page has no workers, and a start that fails leaves no unhandled error", async () => {
    const start = vi.fn(() => Promise.resolve());
    const { target } = fakeWindow(true);
    startPdfWorkerWhenIdle(start, { ...target, Worker: undefined } as unknown as Target);
    expect(start).not.toHaveBeenCalled();

    const failing = fakeWindow(true);
    const unhandled = vi.fn();
    process.on("unhandledRejection", unhandled);
    try {
      startPdfWorkerWhenIdle(() => Promise.reject(new Error("no worker")), failing.target);
      failing.runIdle();
      await new Promise((r) => setTimeout(r, 0));
      expect(unhandled).not.toHaveBeenCalled();
    } finally {
      process.off("unhandledRejection", unhandled);
    }
  });
});
