// Wiki links, embeds, diagrams, audio players and link cards in the real editor over the real local
// bridge: a link shows as written while the cursor is in it; Ctrl+click opens the note it names,
// or a new draft (a second one when the first is still open); one card for two identical
// addresses; two pictures for one picture embedded twice, and nothing for names that leave the
// workspace; Mermaid's messages for an empty and a broken diagram. None of it changes the files.
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { expect, type Page, test } from "@playwright/test";

import { type RunningBridge, startBridge } from "../bridge-program";
import { seedWorkspace } from "./seed";

// a 2 × 1 PNG
const PNG = Buffer.from("iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAYAAAD0In+KAAAADklEQVR4nGP4z8DwHwQBEPgD/U6VwW8AAAAASUVORK5CYII=", "base64");

/** A tenth of a second of silence as a 8 kHz mono WAV file. */
function wav(): Buffer {
  const samples = 800;
  const b = Buffer.alloc(44 + samples);
  b.write("RIFF", 0);
  b.writeUInt32LE(36 + samples, 4);
  b.write("WAVEfmt ", 8);
  b.writeUInt32LE(16, 16);
  b.writeUInt16LE(1, 20);
  b.writeUInt16LE(1, 22);
  b.writeUInt32LE(8000, 24);
  b.writeUInt32LE(8000, 28);
  b.writeUInt16LE(1, 32);
  b.writeUInt16LE(8, 34);
  b.write("data", 36);
  b.writeUInt32LE(samples, 40);
  b.fill(128, 44);
  return b;
}

const NOTES: Record<string, string> = {
  "Links.md": "Go to [[Target|the target]] or [[Missing Note]] now\n\nSecond line\n",
  "Target.md": "The target body\n",
  "Embeds.md": [
    "https://example.com/page",
    "",
    "https://example.com/page",
    "",
    "![[pic.png]] and again ![[pic.png]]",
    "",
    "![[nope.png]] ![[%2e%2e/outside.png]] ![[/etc/outside.png]]",
    "",
    "Listen to [the call](_files/call.wav) and [%2e%2e](%2e%2e/call.wav)",
    "",
  ].join("\n"),
  "Diagrams.md": [
    "```mermaid",
    "graph TD; A-->B",
    "```",
    "",
    "```mermaid",
    "```",
    "",
    "```mermaid",
    "this is not a diagram",
    "```",
    "",
    "After",
  ].join("\n"),
};

let bridge: RunningBridge;
let parent: string;
let folder: string;

test.beforeAll(async ({}, info) => {
  parent = mkdtempSync(join(tmpdir(), "orvane-editor-links-"));
  folder = join(parent, "ws");
  mkdirSync(join(folder, "_files"), { recursive: true });
  for (const [name, text] of Object.entries(NOTES)) writeFileSync(join(folder, name), text);
  writeFileSync(join(folder, "_files", "pic.png"), PNG);
  writeFileSync(join(folder, "_files", "call.wav"), wav());
  // beside the workspace, where names from notes must not reach
  writeFileSync(join(parent, "outside.png"), PNG);
  writeFileSync(join(parent, "call.wav"), wav());
  bridge = await startBridge([folder], [new URL(info.project.use.baseURL!).origin]);
});

test.afterAll(async () => {
  await bridge?.stop();
  rmSync(parent, { recursive: true, force: true });
});

const body = (page: Page) => page.locator(".orv-editor .bn-editor[contenteditable=true]");
const tab = (page: Page, name: string) => page.locator(".orv-tab", { has: page.locator(".orv-tab__name", { hasText: new RegExp(`^${name}$`) }) });

function unchanged() {
  for (const [name, text] of Object.entries(NOTES)) expect(readFileSync(join(folder, name), "utf8"), name).toBe(text);
}

test("a link is raw while the cursor is in it; Ctrl+click opens its note, or a draft, and a second draft while the first is open", async ({
  page,
}) => {
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await seedWorkspace(page, bridge, folder, { tabs: ["Links.md"], active: "Links.md" });
  await page.goto("/");
  // the window's first editor loads the editor's code: the slow allowance the other cases give it
  await expect(body(page)).toContainText("Second line", { timeout: 20_000 });

  const label = body(page).locator(".orv-wikilink", { hasText: "the target" });
  await expect(label).toHaveAttribute("data-wikilink", "Target");
  await expect(label).toHaveAttribute("title", "Target\nCtrl-click to open");
  await expect(body(page).locator(".orv-wikilink__mark").first()).toBeHidden();
  await expect(body(page).locator(".orv-wikilink--raw")).toHaveCount(0);

  // the cursor in the label: the whole link shows as written, until the cursor leaves
  await label.click();
  const raw = body(page).locator(".orv-wikilink--raw");
  await expect(raw).toHaveCount(1);
  await expect(raw).toHaveText("[[Target|the target]]");
  await expect(raw).toBeVisible();
  await page.keyboard.press("ArrowLeft");
  await expect(raw).toHaveText("[[Target|the target]]");
  await body(page).getByText("Second line").click();
  await expect(raw).toHaveCount(0);

  // Ctrl+click follows
  await body(page)
    .locator(".orv-wikilink", { hasText: "the target" })
    .click({ modifiers: ["Control"] });
  await expect(tab(page, "Target")).toHaveClass(/orv-tab--active/);
  await expect(body(page)).toContainText("The target body");

  // a missing note: a draft named after it, then a second one while the first is open
  for (const name of ["Missing Note", "Missing Note-1"]) {
    await tab(page, "Links").click();
    await expect(body(page)).toContainText("Second line");
    await body(page)
      .locator(".orv-wikilink", { hasText: "Missing Note" })
      .click({ modifiers: ["Control"] });
    await expect(tab(page, name)).toBeVisible();
    await expect(page.locator(".orv-editor__title")).toHaveValue(name);
  }
  await page.waitForTimeout(900);
  unchanged();
  expect(errors).toEqual([]);
});

test("one card for two identical addresses, two pictures for one picture embedded twice, nothing from outside the workspace", async ({ page }) => {
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await seedWorkspace(page, bridge, folder, { tabs: ["Embeds.md"], active: "Embeds.md" });
  await page.goto("/");
  const editor = page.locator(".orv-editor");
  await expect(editor.locator(".orv-img-embed")).toHaveCount(5, { timeout: 20_000 });

  await expect(editor.locator(".orv-linkpreview")).toHaveCount(1);
  const pictures = editor.locator(".orv-img-embed__img");
  await expect(pictures).toHaveCount(2);
  for (const i of [0, 1]) {
    await expect(pictures.nth(i)).toHaveAttribute("src", /^blob:/);
    await expect.poll(() => pictures.nth(i).evaluate((img: HTMLImageElement) => img.naturalWidth)).toBe(2);
  }
  await expect(editor.locator(".orv-img-embed__error")).toHaveText([
    "Could not load the image — nope.png",
    "Could not load the image — %2e%2e/outside.png",
    "Could not load the image — /etc/outside.png",
  ]);

  // one player per block's first audio link: the workspace's file plays, the climbing one does not
  const players = editor.locator(".orv-audio-embed");
  await expect(players).toHaveCount(1);
  await expect(players.locator(".orv-audio-embed__player")).toHaveAttribute("src", /^blob:/);
  // the player's one button makes minutes of the recording (the voice notes' action)
  await expect(players.locator(".orv-audio-embed__btn")).toHaveCount(1);

  // the edit button puts the cursor into the source, which shows it as written
  await editor.locator(".orv-img-embed__edit").first().click();
  await expect(editor.locator(".orv-img-embed__img")).toHaveCount(1);
  await page.waitForTimeout(900);
  unchanged();
  expect(errors).toEqual([]);
});

test("Mermaid blocks: a diagram, the empty message, the render error with the code kept", async ({ page }) => {
  await seedWorkspace(page, bridge, folder, { tabs: ["Diagrams.md"], active: "Diagrams.md" });
  await page.goto("/");
  const editor = page.locator(".orv-editor");
  const figures = editor.locator(".orv-mermaid-embed");
  await expect(figures).toHaveCount(3, { timeout: 20_000 });
  await expect(figures.first()).toHaveAttribute("role", "figure");
  await expect(figures.first()).toHaveAttribute("aria-label", "Mermaid diagram");
  await expect(figures.nth(0).locator(".orv-mermaid-embed__surface svg")).toBeVisible({ timeout: 15000 });
  await expect(figures.nth(1)).toHaveClass(/orv-mermaid-embed--error/);
  await expect(figures.nth(1).locator(".orv-mermaid-embed__surface")).toHaveText("Mermaid source is empty.");
  await expect(figures.nth(2).locator(".orv-mermaid-embed__surface")).toHaveText(
    "Could not render this Mermaid diagram. Edit the source to fix it.",
    {
      timeout: 15000,
    },
  );
  await expect(editor.locator(".orv-mermaid-embed__source--hidden")).toHaveCount(3);

  // editing the broken one shows its code, kept as written
  await figures.nth(2).locator(".orv-mermaid-embed__edit").click();
  await expect(editor.locator(".orv-mermaid-embed")).toHaveCount(2);
  await expect(body(page)).toContainText("this is not a diagram");
  await page.waitForTimeout(900);
  unchanged();
});
