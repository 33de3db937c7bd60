// Secret notes in Chromium over the real local bridge, with the DevTools virtual authenticator
// (PRF and user verification): a note converted from the tree is on disk as the notice and the
// envelope only; a passkey is added, the note locked and unlocked with it; a refused prompt says
// so and changes nothing; the passkey is removed again. The page is served as "localhost", the
// name a passkey can be bound to (an address cannot).
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { expect, type Page, test } from "@playwright/test";

import { type RunningBridge, startBridge } from "../bridge-program";
import { seedWorkspace } from "./seed";

let bridge: RunningBridge;
let folder: string;
let origin: string;

test.beforeAll(async ({}, info) => {
  folder = mkdtempSync(join(tmpdir(), "orvane-secret-"));
  writeFileSync(join(folder, "Vault.md"), "---\ntitle: Vault\n---\n\nThe vault combination is 4711\n");
  const served = new URL(info.project.use.baseURL!);
  origin = `http://localhost:${served.port}`;
  bridge = await startBridge([folder], [served.origin, origin]);
});

test.afterAll(async () => {
  await bridge?.stop();
  rmSync(folder, { recursive: true, force: true });
});

const onDisk = () => (existsSync(join(folder, "Vault.md")) ? readFileSync(join(folder, "Vault.md"), "utf8") : "");
const envelope = () => JSON.parse(/```orvane-secret\n(.*)\n```/.exec(onDisk())![1]) as { passkey?: { credentialId: string } };

async function addAuthenticator(page: Page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("WebAuthn.enable", { enableUI: false });
  const { authenticatorId } = await cdp.send("WebAuthn.addVirtualAuthenticator", {
    options: {
      protocol: "ctap2",
      ctap2Version: "ctap2_1",
      transport: "internal",
      hasResidentKey: true,
      hasUserVerification: true,
      isUserVerified: true,
      hasPrf: true,
      automaticPresenceSimulation: true,
    },
  });
  return {
    verify: (isUserVerified: boolean) => cdp.send("WebAuthn.setUserVerified", { authenticatorId, isUserVerified }),
    credentials: async () => (await cdp.send("WebAuthn.getCredentials", { authenticatorId })).credentials,
  };
}

test("convert from the tree, add a passkey, lock, unlock with it, a refused prompt, remove it", async ({ page }) => {
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  page.on("dialog", (d) => void d.accept());
  await seedWorkspace(page, bridge, folder, { tabs: ["Vault.md"], active: "Vault.md" });
  const authenticator = await addAuthenticator(page);
  await page.goto(`${origin}/`);
  const editor = page.locator(".orv-editor .bn-editor");
  await expect(editor).toContainText("The vault combination is 4711");

  await page.locator('.orv-page[data-path="Vault.md"]').click({ button: "right" });
  await page.getByRole("menuitem", { name: "Convert to secret note" }).click();
  const dialog = page.getByRole("dialog", { name: "Secret note setup" });
  await expect(dialog.locator(".orv-secret-setup__name")).toHaveText("Vault");
  await dialog.getByPlaceholder("Password (4+ characters)").fill("abc");
  await dialog.getByPlaceholder("Re-enter password").fill("abc");
  await dialog.getByRole("button", { name: "Convert to Secret Note" }).click();
  await expect(dialog.getByRole("alert")).toHaveText("Password must be at least 4 characters.");
  await dialog.getByPlaceholder("Password (4+ characters)").fill("open sesame");
  await dialog.getByPlaceholder("Re-enter password").fill("open sesame");
  await dialog.getByRole("button", { name: "Convert to Secret Note" }).click();
  await expect(dialog).toHaveCount(0);
  await expect.poll(onDisk, { timeout: 10_000 }).toContain("```orvane-secret\n");
  expect(onDisk()).toContain("secret: v1\n");
  expect(onDisk()).not.toContain("4711");

  const bar = page.locator(".orv-secret-bar");
  await expect(bar).toContainText("Secret note · Unlocked");
  await expect(editor).toContainText("The vault combination is 4711");
  await bar.getByRole("button", { name: "Add passkey" }).click();
  await expect(bar.getByRole("button", { name: "Remove passkey" })).toBeVisible({ timeout: 15_000 });
  await expect.poll(() => envelope().passkey?.credentialId ?? "").not.toBe("");
  expect(await authenticator.credentials()).toHaveLength(1);

  await bar.getByRole("button", { name: "Lock" }).click();
  const unlock = page.locator(".orv-secret-unlock");
  await expect(unlock).toContainText("This note is encrypted. Enter the password.");
  await expect(editor).toHaveCount(0);
  await unlock.getByRole("button", { name: "Unlock with passkey" }).click();
  await expect(editor).toContainText("The vault combination is 4711");

  // a prompt the user does not confirm
  await bar.getByRole("button", { name: "Lock" }).click();
  await authenticator.verify(false);
  const before = onDisk();
  await unlock.getByRole("button", { name: "Unlock with passkey" }).click();
  await expect(unlock.getByRole("alert")).toHaveText("Passkey authentication was cancelled.", { timeout: 15_000 });
  expect(onDisk()).toBe(before);
  await expect(editor).toHaveCount(0);
  await authenticator.verify(true);

  await unlock.getByLabel("Password", { exact: true }).fill("wrong");
  await unlock.getByRole("button", { name: "Unlock", exact: true }).click();
  await expect(unlock.getByRole("alert")).toHaveText("Wrong password or corrupted secret note.");
  await unlock.getByLabel("Password", { exact: true }).fill("open sesame");
  await unlock.getByLabel("Password", { exact: true }).press("Enter");
  await expect(editor).toContainText("The vault combination is 4711");
  await bar.getByRole("button", { name: "Remove passkey" }).click();
  await expect(bar.getByRole("button", { name: "Add passkey" })).toBeVisible();
  await expect.poll(() => envelope().passkey).toBeUndefined();
  expect(onDisk()).not.toContain("4711");
  expect(errors).toEqual([]);
});
