import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it } from "vitest";

import { installFakeShell } from "@/lib/client/testing";
import { formatStatBytes, readSystemStats, systemStatsQueryOptions, systemStatsView, type SystemStats } from "@/lib/systemstats";

import { SystemStatsChip } from "./SystemStatsItem";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

afterEach(() => {
  delete (window as { __ORVANE__?: unknown }).__ORVANE__;
  document.body.innerHTML = "";
});

const GiB = 1024 ** 3;
const both = { showMemory: true, showGpu: true };

describe("the system figures' texts", () => {
  it.each([
    [0, "0 B"],
    [-5, "0 B"],
    [NaN, "0 B"],
    [Infinity, "0 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1536, "1.5 KB"],
    [99.94 * 1024 ** 2, "99.9 MB"],
    [100 * 1024 ** 2, "100 MB"],
    [15.5 * GiB, "15.5 GB"],
    [3 * 1024 ** 4, "3.0 TB"],
    [2048 * 1024 ** 4, "2048 TB"],
  ])("%d bytes → %s", (n, text) => expect(formatStatBytes(n)).toBe(text));

  it.each<[string, SystemStats | null, { showMemory: boolean; showGpu: boolean }, ReturnType<typeof systemStatsView>]>([
    [
      "both parts",
      { memTotalBytes: 16 * GiB, memUsedBytes: 12 * GiB, gpuUtilPercent: 46.6 },
      both,
      { mem: { pct: 75, used: "12.0 GB", total: "16.0 GB" }, gpu: { pct: 47 } },
    ],
    [
      "no GPU figure: memory alone",
      { memTotalBytes: 16 * GiB, memUsedBytes: 4 * GiB, gpuUtilPercent: null },
      both,
      { mem: { pct: 25, used: "4.0 GB", total: "16.0 GB" }, gpu: null },
    ],
    ["no total and no GPU: no chip", { memTotalBytes: 0, memUsedBytes: 0, gpuUtilPercent: null }, both, null],
    [
      "memory switched off",
      { memTotalBytes: 16 * GiB, memUsedBytes: 4 * GiB, gpuUtilPercent: 3 },
      { showMemory: false, showGpu: true },
      { mem: null, gpu: { pct: 3 } },
    ],
    ["no answer", null, both, null],
  ])("%s", (_, stats, settings, view) => expect(systemStatsView(stats, settings)).toEqual(view));
});

describe("the system figures' chip", () => {
  function mount(stats: SystemStats) {
    const el = document.createElement("div");
    document.body.appendChild(el);
    const root = createRoot(el);
    act(() => root.render(<SystemStatsChip data={systemStatsView(stats, both)!} />));
    return el;
  }

  it("draws a meter and a percentage for each part, the sizes in its tooltip", () => {
    const el = mount({ memTotalBytes: 16 * GiB, memUsedBytes: 14.4 * GiB, gpuUtilPercent: 72 });
    const chip = el.querySelector(".orv-statusbar__chip.orv-statusbar__sys")!;
    expect(chip.getAttribute("aria-label")).toBe("System memory and GPU usage");
    expect(chip.getAttribute("title")).toBe("Memory 14.4 GB / 16.0 GB (90%)\nGPU 72%");
    const fills = [...chip.querySelectorAll(".orv-statusbar__meter > .orv-statusbar__meter-fill")] as HTMLElement[];
    expect(fills.map((f) => [f.className, f.style.width])).toEqual([
      ["orv-statusbar__meter-fill orv-statusbar__meter-fill--danger", "90%"],
      ["orv-statusbar__meter-fill orv-statusbar__meter-fill--warn", "72%"],
    ]);
    expect(chip.textContent).toBe("90%72%");
  });

  it("clamps a meter to 100 % and leaves a low one plain", () => {
    const el = mount({ memTotalBytes: 100, memUsedBytes: 150, gpuUtilPercent: 69.4 });
    const fills = [...el.querySelectorAll(".orv-statusbar__meter-fill")] as HTMLElement[];
    expect(fills.map((f) => [f.className, f.style.width])).toEqual([
      ["orv-statusbar__meter-fill orv-statusbar__meter-fill--danger", "100%"],
      ["orv-statusbar__meter-fill", "69%"],
    ]);
  });
});

describe("reading the figures", () => {
  it("in a browser answers null and calls nothing; the query is off", async () => {
    await expect(readSystemStats()).resolves.toBeNull();
    expect(systemStatsQueryOptions({ ...both, intervalSec: 3 }).enabled).toBe(false);
  });

  it("on the desktop calls the command, a failure reads as no data", async () => {
    const fake = installFakeShell(async () => {
      throw new Error("/proc/meminfo 값을 해석할 수 없습니다.");
    });
    await expect(readSystemStats()).resolves.toBeNull();
    expect(fake.calls).toEqual([{ cmd: "system_stats_read", args: {} }]);
  });

  it.each([
    [{ ...both, intervalSec: 1 }, true, 1000],
    [{ ...both, intervalSec: 10 }, true, 10_000],
    [{ showMemory: false, showGpu: false, intervalSec: 3 }, false, 3000],
  ])("polls %j: enabled %s, every %d ms, never stale, no retry", (settings, enabled, every) => {
    installFakeShell();
    expect(systemStatsQueryOptions(settings)).toMatchObject({
      enabled,
      refetchInterval: every,
      refetchIntervalInBackground: false,
      refetchOnWindowFocus: false,
      staleTime: 0,
      retry: false,
    });
  });
});
