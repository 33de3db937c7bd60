// The AI chat panel in headless Chromium through the real bridge program, against the fake
// provider on 127.0.0.1: the rail's global chat opens the panel, a reply with a Mermaid block is
// drawn as a diagram beside the rest of its Markdown, and the panel's screenshot is kept with the
// test's results ("chat-mermaid.png").
import { mkdtempSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { expect, test } from "@playwright/test";

import { type RunningBridge, startBridge } from "../bridge-program";
import { startFakeAi, type FakeAi } from "../fake-ai.mjs";
import { ROOM } from "./room";
import { seedWorkspace } from "./seed";

let bridge: RunningBridge;
let fake: FakeAi;
let folder: string;

test.beforeAll(async ({}, info) => {
  folder = mkdtempSync(join(tmpdir(), "orvane-pages-chat-"));
  writeFileSync(join(folder, "Plan.md"), "# Plan\n");
  bridge = await startBridge([folder], [new URL(info.project.use.baseURL!).origin]);
  fake = await startFakeAi();
});

test.afterAll(async () => {
  await fake?.stop();
  await bridge?.stop();
  rmSync(folder, { recursive: true, force: true });
});

test("a reply with a Mermaid block is drawn in the panel", async ({ page }, info) => {
  test.setTimeout(90_000 * ROOM);
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.context().grantPermissions(["local-network-access"]);
  fake.script({
    text: "The release in two steps:\n\n```mermaid\nflowchart TD\n  A[Plan the release] --> B[Ship it]\n```\n\nThen tell the **team**.",
  });
  await seedWorkspace(page, bridge, folder);
  await page.addInitScript(
    ([url, root]) => {
      localStorage.setItem("orvane:service-addresses", JSON.stringify({ openaiApi: url }));
      // the agent inbox counts as analysed just now, so its analysis on opening asks the model nothing
      localStorage.setItem(`orvane:agent-inbox:${root}`, JSON.stringify({ suggestions: [], lastRunAt: new Date().toISOString() }));
      localStorage.setItem(
        `orvane:ai-settings:${root}`,
        JSON.stringify({ profiles: [{ id: "default", name: "GPT", provider: "openai", apiKey: "sk-fake", model: "gpt-4o-mini" }], selectedId: "default" }),
      );
    },
    [fake.url, folder] as const,
  );
  await page.setViewportSize({ width: 1400, height: 900 });
  await page.goto("/");
  // the browser has no status bar: the rail's global chat opens the same panel (one known
  // workspace, so no routing call)
  await page.locator('[data-rail="global-chat"]').click();
  const panel = page.locator(".orv-rightpanel .orv-chat");
  const box = panel.locator("textarea");
  await box.fill("How do we release?");
  await box.press("Enter");
  const diagram = panel.locator(".orv-chat__msg--assistant .orv-mermaid svg");
  await expect(diagram).toBeVisible({ timeout: 20_000 * ROOM });
  await expect(diagram).toContainText("Plan the release");
  await expect(panel.locator(".orv-chat__msg--assistant strong")).toHaveText("team");
  expect(await panel.locator(".orv-chat__msg--assistant .orv-mermaid--failed").count()).toBe(0);
  const shot = info.outputPath("chat-mermaid.png");
  await panel.screenshot({ path: shot });
  await info.attach("chat-mermaid", { path: shot, contentType: "image/png" });
  expect(statSync(shot).size).toBeGreaterThan(5_000);
  expect(errors).toEqual([]);
});
