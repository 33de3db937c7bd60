// Accepting inbox cards in a browser over the real bridge: an action of the desktop's stores
// answers that it needs the desktop app and the card stays; "connect" writes the link into the
// source note's file and the card is done; "convert-to-secret" opens the secret-note dialog and
// the card stays pending.
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { expect, test } from "@playwright/test";

import { type RunningBridge, startBridge } from "../bridge-program";
import { seedWorkspace } from "./seed";

let bridge: RunningBridge;
let folder: string;

const card = (id: string, title: string, action: Record<string, unknown>, kind = "general") => ({
  id,
  kind,
  title,
  detail: "",
  priority: 90,
  status: "seen",
  action,
  createdAt: "2026-01-02T00:00:00.000Z",
});

test.beforeAll(async ({}, info) => {
  folder = mkdtempSync(join(tmpdir(), "orvane-pages-inbox-"));
  writeFileSync(join(folder, "Plan.md"), "# Plan\n\nThe quarter's plan.\n");
  writeFileSync(join(folder, "Meeting.md"), "# Meeting\n");
  mkdirSync(join(folder, ".orvane"));
  const suggestions = [
    card("a-todo", "Add the report to-do", { type: "add-todo", title: "Write the report" }, "today-todo"),
    card(
      "b-connect",
      "Link the plan to the meeting",
      { type: "connect", root: folder, relPath: "Plan.md", targetLabel: "Meeting", targetRelPath: "Meeting.md" },
      "connection",
    ),
    card("c-secret", "Keep the plan secret", { type: "convert-to-secret", root: folder, relPath: "Plan.md" }),
  ];
  writeFileSync(
    join(folder, ".orvane/agent-inbox.json"),
    `${JSON.stringify({ version: 1, updatedAt: Date.now() - 60_000, device: "desktop", inbox: { suggestions, lastRunAt: new Date().toISOString() } }, null, 2)}\n`,
  );
  bridge = await startBridge([folder], [new URL(info.project.use.baseURL!).origin]);
});

test.afterAll(async () => {
  await bridge?.stop();
  rmSync(folder, { recursive: true, force: true });
});

test("accepted cards act: desktop-only refused, the link written, the secret-note dialog opened", async ({ page }) => {
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await seedWorkspace(page, bridge, folder);
  await page.addInitScript((root) => {
    if (window === window.top) localStorage.setItem(`orvane:onboarding:${root}`, JSON.stringify({ dismissed: true, aiAutoDefaulted: false }));
  }, folder);
  await page.goto("/");
  await page.getByRole("navigation", { name: "Tools" }).getByRole("button", { name: "Agents", exact: true }).click();
  const inbox = page.getByTestId("inbox-panel");
  const cardOf = (id: string) => inbox.locator(`[data-testid="inbox-card"][data-id="${id}"]`);
  await expect(cardOf("a-todo")).toBeVisible();

  await cardOf("a-todo").locator(".orv-inbox__accept").click();
  await expect(cardOf("a-todo").getByRole("alert")).toContainText("This action is available in the desktop app.");

  await cardOf("b-connect").locator(".orv-inbox__accept").click();
  await expect(inbox.getByText("Connection added to the source note")).toBeVisible();
  await expect(cardOf("b-connect")).toHaveCount(0);
  await expect.poll(() => readFileSync(join(folder, "Plan.md"), "utf8")).toContain("> [!link] 연결: [[Meeting]]");

  await cardOf("c-secret").locator(".orv-inbox__accept").click();
  await expect(page.getByRole("dialog").filter({ hasText: "Plan" }).first()).toBeVisible();
  await expect(cardOf("c-secret")).toBeVisible();
  await expect(cardOf("a-todo")).toBeVisible();
  expect(errors).toEqual([]);
});
