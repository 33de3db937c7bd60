// A save that fails keeps what was typed, in the real application under Xvfb: the note's folder
// is a tmpfs of its own, remounted read-only after the note is first saved, so that the back
// end's write really fails even for root (who passes permission bits): EROFS, "Read-only file
// system (os error 30)". The banner shows that text with "Retry" and the tab is marked; the
// window goes away with the change unsaved, the application starts again and the typing is
// restored with its notice; once the folder is writable again the text reaches the file without
// a keystroke. Needs root (mount); skipped otherwise.
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { caretToEnd, openFolder, shows } from "./steps";
import { type Session, until, useDriver } from "./webdriver";

const asRoot = process.getuid?.() === 0;

describe.skipIf(!asRoot)("a save that fails on the desktop", () => {
  const folder = mkdtempSync(join(tmpdir(), "orvane-desktop-save-"));
  const notes = join(folder, "Notes");
  const app = useDriver();
  let mounted = false;
  let session: Session | null = null;

  beforeAll(async () => {
    mkdirSync(notes);
    execFileSync("mount", ["-t", "tmpfs", "-o", "size=4m", "tmpfs", notes]);
    mounted = true;
    writeFileSync(join(notes, "Plan.md"), "First line\n");
    session = await app.driver.newSession();
    await session.waitForPage();
  });
  afterAll(async () => {
    await session?.end();
    if (mounted) execFileSync("umount", [notes]);
    rmSync(folder, { recursive: true, force: true });
  });

  const onDisk = () => readFileSync(join(notes, "Plan.md"), "utf8");
  const js = <T>(script: string, args: unknown[] = []) => session!.execute<T>(script, args);
  const text = (css: string) => js<string>(`return document.querySelector(arguments[0])?.textContent ?? ""`, [css]);
  const remount = (mode: "ro" | "rw") => execFileSync("mount", ["-o", `remount,${mode}`, notes]);

  async function typeAtEnd(keys: string) {
    await session!.click(await session!.find(".orv-editor .bn-inline-content"));
    await caretToEnd(session!);
    await new Promise((r) => setTimeout(r, 200)); // the editor takes the caret from the page's selection
    await session!.sendKeys(await session!.find(".orv-editor .bn-editor[contenteditable=true]"), keys);
  }

  it("on a read-only folder the typing stays, with the back end's text and the tab's mark", async () => {
    await openFolder(session!, folder, { tabs: ["Notes/Plan.md"] });
    expect(await shows(session!, ".orv-editor .bn-editor[contenteditable=true] .bn-inline-content", 30_000)).toBe(true);
    await typeAtEnd(" one");
    expect(
      await until(
        () => onDisk(),
        (t) => t.includes("First line one"),
        20_000,
      ),
    ).toContain("First line one");

    remount("ro");
    await typeAtEnd(" two");
    expect(await shows(session!, ".orv-main__banner--error", 20_000)).toBe(true);
    expect(await text(".orv-main__banner--error")).toContain("Read-only file system (os error 30)");
    expect(await text(".orv-main__banner--error .orv-main__banner-retry")).toBe("Retry");
    expect(await js<boolean>(`return !!document.querySelector(".orv-tab--unsaved-failed .orv-tab__unsaved")`)).toBe(true);
    expect(await text(".orv-editor .bn-editor")).toContain("First line one two");
    expect(onDisk()).not.toContain("two");
  });

  it("the window goes away unsaved; started again, the typing is restored with its notice and saved once the folder is writable", async () => {
    await session!.end();
    session = await app.driver.newSession();
    await session.waitForPage();
    expect(await shows(session, ".orv-notice-toast", 30_000)).toBe(true);
    expect(await text(".orv-notice-toast")).toContain("Unsaved changes to 'Plan' were restored.");
    expect(
      await until(
        () => text(".orv-editor .bn-editor"),
        (t) => t.includes("First line one two"),
        20_000,
      ),
    ).toContain("First line one two");
    // still read-only: its save fails again, and says so
    expect(await shows(session, ".orv-main__banner--error", 20_000)).toBe(true);
    expect(onDisk()).not.toContain("two");

    remount("rw");
    expect(
      await until(
        () => onDisk(),
        (t) => t.includes("First line one two"),
        20_000,
      ),
    ).toContain("First line one two");
    expect(
      await until(
        () => js<boolean>(`return !document.querySelector(".orv-main__banner--error") && !document.querySelector(".orv-tab__unsaved")`),
        (v) => v,
      ),
    ).toBe(true);
  });
});
