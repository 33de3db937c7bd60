// The hub's Scheduled and Workflows sections in a browser over the real bridge: scheduled runs
// need the resident desktop application, so the browser shows the notice and neither the login
// switch nor "Run now"; a box of the folder's workflow dragged with the mouse keeps its place,
// and the ● dragged onto another box connects them in the Mermaid text.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { expect, test } from "@playwright/test";

import { type RunningBridge, startBridge } from "../bridge-program";
import { seedWorkspace } from "./seed";

let bridge: RunningBridge;
let folder: string;

const envelope = (data: unknown) => `${JSON.stringify({ version: 1, updatedAt: Date.now() - 60_000, device: "desktop", data }, null, 2)}\n`;

test.beforeAll(async ({}, info) => {
  folder = mkdtempSync(join(tmpdir(), "orvane-pages-hubscreens-"));
  writeFileSync(join(folder, "Note.md"), "# Note\n");
  mkdirSync(join(folder, ".orvane"));
  const created = "2026-01-01T00:00:00.000Z";
  writeFileSync(
    join(folder, ".orvane/schedules.json"),
    envelope([
      {
        id: "s1",
        name: "Weekly review",
        prompt: "Review the week",
        cadence: { kind: "weekly", days: [1, 3, 5], time: "09:00" },
        enabled: true,
        createdAt: created,
        updatedAt: 1,
      },
    ]),
  );
  writeFileSync(
    join(folder, ".orvane/workflows.json"),
    envelope([{ id: "wf1", name: "Review", description: "", diagram: "flowchart LR\n  A[Collect]\n  B[Write]", createdAt: created, updatedAt: 1 }]),
  );
  bridge = await startBridge([folder], [new URL(info.project.use.baseURL!).origin]);
});

test.afterAll(async () => {
  await bridge?.stop();
  rmSync(folder, { recursive: true, force: true });
});

test("Scheduled shows the desktop notice and no switch; a workflow's box moves and connects", async ({ page }) => {
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.setViewportSize({ width: 1400, height: 900 });
  await seedWorkspace(page, bridge, folder);
  await page.addInitScript((root) => {
    if (window === window.top) localStorage.setItem(`orvane:onboarding:${root}`, JSON.stringify({ dismissed: true, aiAutoDefaulted: false }));
  }, folder);
  await page.goto("/");
  await page.getByRole("navigation", { name: "Tools" }).getByRole("button", { name: "Agents", exact: true }).click();
  const hub = page.getByRole("region", { name: "Agent Hub" });
  await hub.locator('.orv-hub__navitem[data-section="scheduled"]').click();
  await expect(hub.locator('[data-schedule="s1"] [data-cadence]')).toHaveText("MWF at 09:00");
  await expect(hub.getByText("Scheduled Workflow runs require the desktop app to be resident.")).toBeVisible();
  await expect(hub.locator("[data-autostart]")).toHaveCount(0);
  await expect(hub.getByText("Launch at login (run when closed)")).toHaveCount(0);
  await expect(hub.locator('[data-act="run-now"]')).toHaveCount(0);

  await hub.locator('.orv-hub__navitem[data-section="workflow"]').click();
  const a = hub.locator('[data-node="A"] .orv-wf__shape');
  const b = hub.locator('[data-node="B"] .orv-wf__shape');
  await expect(a).toBeVisible();
  const stored = () =>
    page.evaluate(
      (root) =>
        JSON.parse(localStorage.getItem(`orvane:workspace-workflows:${root}`) ?? "[]")[0] as {
          diagram: string;
          layout?: Record<string, { x: number; y: number }>;
        },
      folder,
    );
  const boxA = (await a.boundingBox())!;
  await page.mouse.move(boxA.x + boxA.width / 2, boxA.y + boxA.height / 2);
  await page.mouse.down();
  await page.mouse.move(boxA.x + boxA.width / 2, boxA.y + boxA.height / 2 + 60, { steps: 5 });
  await page.mouse.up();
  await expect.poll(async () => (await stored()).layout?.A?.y ?? null).not.toBeNull();
  const moved = (await a.boundingBox())!;
  expect(moved.y).toBeGreaterThan(boxA.y + 30);

  const handle = (await hub.locator('[data-handle="A"]').boundingBox())!;
  const boxB = (await b.boundingBox())!;
  await page.mouse.move(handle.x + handle.width / 2, handle.y + handle.height / 2);
  await page.mouse.down();
  await page.mouse.move(boxB.x + boxB.width / 2, boxB.y + boxB.height / 2, { steps: 8 });
  await page.mouse.up();
  await expect.poll(async () => (await stored()).diagram).toBe("flowchart LR\n  A[Collect]\n  B[Write]\n  A --> B");
  await expect(hub.getByRole("group", { name: "Connection" })).toBeVisible();
  expect(errors).toEqual([]);
});
