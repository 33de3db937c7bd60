// Voice notes and the model hub in headless Chromium over the real bridge: a recording from
// Chromium's fake microphone playing a WAV that espeak-ng spoke, saved into the workspace's Daily
// folder with the note that links it; and the model search of the "Local LLM" settings against a
// stand-in model hub on 127.0.0.1.
import { execFileSync, spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { createServer, type Server } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { expect, test } from "@playwright/test";

import { type RunningBridge, startBridge } from "../bridge-program";
import { seedWorkspace } from "./seed";

const parent = mkdtempSync(join(tmpdir(), "orvane-pages-voice-"));
const folder = join(parent, "ws");
const speech = join(parent, "speech.wav");
mkdirSync(join(folder, "Projects"), { recursive: true });
writeFileSync(join(folder, "Welcome.md"), "Hello\n");
execFileSync("espeak-ng", ["-w", speech, "Ann will send the launch plan on Friday."]);

test.use({
  launchOptions: {
    executablePath: "/usr/bin/chromium",
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--no-first-run",
      "--use-fake-ui-for-media-stream",
      "--use-fake-device-for-media-stream",
      `--use-file-for-fake-audio-capture=${speech}`,
    ],
  },
});

let bridge: RunningBridge;
let hub: Server;
let hubAddress = "";
const searches: string[] = [];

test.describe.configure({ mode: "serial" });

test.beforeAll(async ({}, info) => {
  bridge = await startBridge([folder], [new URL(info.project.use.baseURL!).origin]);
  hub = createServer((req, res) => {
    searches.push(req.url ?? "");
    res.setHeader("Access-Control-Allow-Origin", "*");
    res.setHeader("Content-Type", "application/json");
    res.end(JSON.stringify([{ id: "mlx-community/tiny", downloads: 2_500_000, likes: 7, pipeline_tag: "text-generation" }]));
  });
  await new Promise<void>((r) => hub.listen(0, "127.0.0.1", r));
  const address = hub.address();
  hubAddress = typeof address === "object" && address ? `http://127.0.0.1:${address.port}` : "";
});

test.afterAll(async () => {
  await bridge?.stop();
  hub?.close();
  rmSync(parent, { recursive: true, force: true });
});

const daily = () => {
  try {
    return readdirSync(join(folder, "Daily")).filter((f) => !f.startsWith(".")).sort();
  } catch {
    return [];
  }
};

test("a recording from the microphone is saved with its note in Daily", async ({ page }) => {
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await seedWorkspace(page, bridge, folder);
  await page.goto("/");
  await page.locator('.orv-activitybar button[data-rail="voice"]').click();
  const dialog = page.locator(".orv-voice");
  await dialog.getByRole("button", { name: "Record", exact: true }).click();
  await expect(dialog.locator(".orv-voice__clock")).toHaveText(/00:0[2-9]/, { timeout: 15_000 });
  await expect(page.locator('.orv-activitybar button[data-rail="voice"]')).toHaveClass(/orv-activitybar__btn--rec/);
  await dialog.getByRole("button", { name: "Stop", exact: true }).click();
  await expect(dialog.locator("audio")).toHaveCount(1);
  await dialog.getByRole("button", { name: "Save voice note" }).click();

  await expect.poll(daily, { timeout: 15_000 }).toHaveLength(2);
  const files = daily();
  const audio = files.find((f) => !f.endsWith(".md"))!;
  // the first type of the recorder's chain that Chromium records: AAC in MP4
  expect(audio).toMatch(/^voice-\d{8}-\d{6}\.m4a$/);
  const bytes = readFileSync(join(folder, "Daily", audio));
  expect(bytes.subarray(4, 8).toString("latin1")).toBe("ftyp");
  expect(statSync(join(folder, "Daily", audio)).size).toBeGreaterThan(1000);
  // it holds the speech: ffmpeg decodes it and hears more than silence
  const decoded = spawnSync("ffmpeg", ["-hide_banner", "-nostats", "-i", join(folder, "Daily", audio), "-af", "volumedetect", "-f", "null", "-"], { encoding: "utf8" });
  expect(decoded.status).toBe(0);
  const peak = Number(/max_volume: (-?[\d.]+) dB/.exec(decoded.stderr)?.[1] ?? "-inf");
  expect(peak).toBeGreaterThan(-40);
  const note = audio.replace(/\.m4a$/, ".md");
  expect(files).toContain(note);
  expect(readFileSync(join(folder, "Daily", note), "utf8")).toContain(`🎙 [${audio}](Daily/${audio})\n`);
  await expect(page.locator(`.orv-page--active[data-path="Daily/${note}"]`)).toHaveCount(1);
  await expect(dialog).toHaveCount(0);
  expect(errors).toEqual([]);
});

test("the model search asks the hub and lists what it found", async ({ page }) => {
  await page.addInitScript((addresses) => localStorage.setItem("orvane:service-addresses", addresses), JSON.stringify({ huggingfaceHub: hubAddress }));
  await seedWorkspace(page, bridge, folder);
  await page.goto("/");
  await page.locator('.orv-activitybar button[aria-label="Settings"]').click();
  await page.locator('[data-tab="local"]').click();
  const section = page.locator('[data-section="local"]');
  await section.locator('input[placeholder^="Search HuggingFace"]').fill("tiny");
  await section.getByRole("button", { name: "Search", exact: true }).click();
  await expect(section).toContainText("mlx-community/tiny");
  await expect(section).toContainText("↓ 2.5M · ♥ 7");
  expect(searches.at(-1)).toBe("/api/models?filter=text-generation&sort=downloads&direction=-1&limit=25&search=tiny");
});
