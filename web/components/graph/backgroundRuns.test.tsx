import { afterEach, describe, expect, it } from "vitest";

import { chipText, mountBar, type MountedBar } from "@/components/workspace/statusbar/testing";
import type { StatusItem } from "@/lib/workspace";

import { backgroundTasksItem, collectBackgroundTasks, taskChipLabel, type BackgroundTask } from "./backgroundRuns";

let bar: MountedBar | null = null;
afterEach(() => {
  bar?.unmount();
  bar = null;
});

const mount = (tasks: readonly BackgroundTask[], isDesktop = true) =>
  (bar = mountBar([backgroundTasksItem(() => tasks) as unknown as StatusItem<never>], isDesktop));
const t = (key: string) => key;

describe("background runs chip", () => {
  it("collects the runs going with their progress", () => {
    const tasks = collectBackgroundTasks({ ontology: { done: 2, total: 5 }, schema: {} }, t);
    expect(tasks.map(taskChipLabel)).toEqual(["statusbar.bg.ontology 2/5", "statusbar.bg.schema"]);
    expect(collectBackgroundTasks({ ontology: null }, t)).toEqual([]);
    expect(taskChipLabel({ key: "x", label: "L", total: 3 })).toBe("L 0/3");
    expect(taskChipLabel({ key: "x", label: "L", done: 1, total: 0 })).toBe("L");
  });

  it("lists the run log's running runs of this session beside the graph's own", () => {
    const run = (id: string, kind: string, status: string, at: string, title = "") => ({ id, kind, status, at, title });
    const tasks = collectBackgroundTasks(
      {
        ontology: { done: 1, total: 2 },
        agent: true,
        since: Date.parse("2026-03-01T12:00:00Z"),
        runLabel: (kind) => `label:${kind}`,
        runs: [
          run("a", "task-run", "running", "2026-03-01T12:05:00Z", "Write the brief"),
          run("b", "master-cycle", "running", "2026-03-01T12:06:00Z"),
          run("c", "ontology", "running", "2026-03-01T12:06:00Z", "the graph's own"),
          run("d", "task-run", "ok", "2026-03-01T12:06:00Z", "finished"),
          run("e", "task-run", "running", "2026-03-01T11:00:00Z", "left by an earlier session"),
          run("f", "inbox-run", "running", "2026-03-01T12:06:00Z", "the inbox's own entry"),
        ],
      },
      t,
    );
    expect(tasks.map(taskChipLabel)).toEqual(["statusbar.bg.ontology 1/2", "statusbar.bg.agent", "Write the brief", "label:master-cycle"]);
  });

  it("shows one run with its progress and hint, several as a count, and keeps the bar in a browser", () => {
    const el = mount([{ key: "ontology", label: "Ontology extraction", done: 1, total: 4 }]).el;
    expect(chipText(el.querySelector(".orv-statusbar__bg"))).toBe("Ontology extraction 1/4");
    expect(el.querySelector(".orv-statusbar__bg")!.getAttribute("title")).toBe(
      "Ontology extraction 1/4\n— Running in the background — you can keep working.",
    );
    bar!.unmount();
    const two = mount(
      [
        { key: "a", label: "A" },
        { key: "b", label: "B" },
      ],
      false,
    ).el;
    expect(chipText(two.querySelector(".orv-statusbar__bg"))).toBe("2 tasks running");
    bar!.unmount();
    expect(mount([]).el.querySelector(".orv-statusbar__bg")).toBeNull();
  });
});
