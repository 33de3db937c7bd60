// The agent hub's records in the real application under Xvfb: a tasks file holding a repeated id
// and an unknown status is applied repaired and written back normalised, and with the device's AI
// run log at its budget (Korean text, which the web view keeps at two bytes a character) the
// team and task stores still write.
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { afterAll, describe, expect, it } from "vitest";

import { openFolder } from "./steps";
import { until, useApp } from "./webdriver";

const envelope = (updatedAt: number, data: unknown) => `${JSON.stringify({ version: 1, updatedAt, device: "web", data }, null, 2)}\n`;

describe("the hub's records on the desktop", () => {
  const folder = mkdtempSync(join(tmpdir(), "orvane-desktop-hub-"));
  writeFileSync(join(folder, "Note.md"), "# Note\n");
  mkdirSync(join(folder, ".orvane"));
  const written = Date.now() - 60_000;
  writeFileSync(
    join(folder, ".orvane", "tasks.json"),
    envelope(written, [
      { id: "t1", title: "Draft the plan", status: "blocked", tags: ["#Design", "design", " ", "##ops"], extra: 1 },
      { id: "t1", title: "A repeat" },
      { id: "t2", title: "Ship", status: "doing" },
    ]),
  );
  writeFileSync(join(folder, ".orvane", "team.json"), envelope(written, [{ id: "m1", name: "김하나", role: "기획", kind: "boss" }]));
  const app = useApp();
  afterAll(() => rmSync(folder, { recursive: true, force: true }));
  const js = <T>(script: string, args: unknown[] = []) => app.session.execute<T>(script, args);

  // a run log at its 2 MiB budget: 1,000 runs of about 1,000 Korean characters
  const runs = Array.from({ length: 1000 }, (_, i) => ({
    id: `run-${i}`,
    at: new Date(written - i * 1000).toISOString(),
    kind: "ontology",
    status: "ok",
    title: "온톨로지 추출",
    detail: "워크스페이스의 문서를 분석했습니다. ".repeat(50),
  }));

  it("applies the tasks file repaired, pushes it back normalised, and still writes beside a full run log", async () => {
    await openFolder(app.session, folder, {
      shows: ".orv-statusbar",
      storage: {
        [`orvane:ai-run-log:${folder}`]: JSON.stringify({ runs }),
        "orvane:ai-run-log-settings": JSON.stringify({ maxSizeMb: 5 }),
      },
    });
    const want = [
      { id: "t1", title: "Draft the plan", detail: "", status: "todo", tags: ["Design", "ops"], createdAt: "", updatedAt: 0 },
      { id: "t2", title: "Ship", detail: "", status: "doing", tags: [], createdAt: "", updatedAt: 0 },
    ];
    const local = await until(
      () => js<string | null>(`return localStorage.getItem(arguments[0]);`, [`orvane:workspace-tasks:${folder}`]),
      (v) => v != null,
    );
    expect(JSON.parse(local!)).toEqual(want);
    const team = await until(
      () => js<string | null>(`return localStorage.getItem(arguments[0]);`, [`orvane:workspace-team:${folder}`]),
      (v) => v != null,
    );
    expect(JSON.parse(team!)).toEqual([{ id: "m1", name: "김하나", role: "기획" }]);

    const file = await until(
      () => JSON.parse(readFileSync(join(folder, ".orvane", "tasks.json"), "utf8")) as { updatedAt: number; data: unknown },
      (f) => f.updatedAt > written,
      10_000,
    );
    expect(file.data).toEqual(want);
    // the run log was not cut by the storage-pressure trim (which keeps 50)
    const kept = await js<number>(`return JSON.parse(localStorage.getItem(arguments[0])).runs.length;`, [`orvane:ai-run-log:${folder}`]);
    expect(kept).toBe(1000);
  }, 60_000);
});
