// A secret note in the real application under Xvfb, driven through WebDriver with real key
// input: converted from the tree's menu, the file holds the notice and the envelope and nothing of
// the text; locked, it unlocks with the password; the web view has no WebAuthn, so no passkey
// control shows; search and backlinks show nothing of its text.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { afterAll, describe, expect, it } from "vitest";

import { openFolder, shows } from "./steps";
import { until, useApp } from "./webdriver";

describe("a secret note on the desktop", () => {
  const folder = mkdtempSync(join(tmpdir(), "orvane-desktop-secret-"));
  writeFileSync(join(folder, "Vault.md"), "---\ntitle: Vault\n---\n\nCombination zebra4711 see [[Index]]\n");
  writeFileSync(join(folder, "Index.md"), "---\ntitle: Index\n---\n\nIndex words\n");
  const app = useApp();
  afterAll(() => rmSync(folder, { recursive: true, force: true }));
  const onDisk = () => readFileSync(join(folder, "Vault.md"), "utf8");
  const js = <T>(script: string, args: unknown[] = []) => app.session.execute<T>(script, args);
  const present = (css: string) => shows(app.session, css);
  const text = (css: string) => js<string>(`return document.querySelector(arguments[0])?.textContent ?? ""`, [css]);
  const buttons = () => js<string[]>(`return [...document.querySelectorAll(".orv-main button")].map((b) => b.textContent)`);

  it("converts a note from the tree's menu: on disk the notice and the envelope, no plaintext", async () => {
    await openFolder(app.session, folder, { tabs: ["Index.md", "Vault.md"] });
    expect(
      await until(
        () => text(".orv-editor .bn-editor"),
        (t) => t.includes("zebra4711"),
      ),
    ).toContain("zebra4711");
    expect(await js<string>(`return typeof PublicKeyCredential`)).toBe("undefined");

    await js(
      `document.querySelector('.orv-page[data-path="Vault.md"]').dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, clientX: 120, clientY: 120 })); return true;`,
    );
    await present(".orv-menu__item");
    await js(`[...document.querySelectorAll(".orv-menu__item")].find((b) => b.textContent === "Convert to secret note").click(); return true;`);
    expect(await present(".orv-secret-setup")).toBe(true);
    const [first, second] = await Promise.all([
      app.session.find(".orv-secret-setup__field:nth-of-type(1) input"),
      app.session.find(".orv-secret-setup__field:nth-of-type(2) input"),
    ]);
    await app.session.sendKeys(first, "open sesame");
    await app.session.sendKeys(second, "open sesame\uE007");
    const written = await until(onDisk, (t) => t.includes("```orvane-secret"));
    expect(written).toMatch(
      /^---\nid: .+\ntitle: Vault\n[\s\S]*secret: v1\n---\n\n> 🔒 This note is a orvane secret note\. Its contents are encrypted\.\n\n```orvane-secret\n\{"v":1,.*\}\n```\n$/,
    );
    expect(written).not.toMatch(/zebra4711|Index/);
  });

  it("shows no passkey control, locks, and unlocks with the password", async () => {
    expect(await present(".orv-secret-bar")).toBe(true);
    expect(await text(".orv-secret-bar")).toContain("Secret note · Unlocked");
    expect(await buttons()).not.toContain("Add passkey");
    await js(`document.querySelector(".orv-secret-bar__lock").click(); return true;`);
    expect(await present(".orv-secret-unlock")).toBe(true);
    expect(await js<boolean>(`return !!document.querySelector(".orv-editor")`)).toBe(false);
    expect(await buttons()).not.toContain("Unlock with passkey");
    const field = await app.session.find(".orv-secret-unlock input");
    await app.session.sendKeys(field, "wrong\uE007");
    expect(
      await until(
        () => text(".orv-secret-unlock__error"),
        (t) => t !== "",
      ),
    ).toBe("Wrong password or corrupted secret note.");
    await js(`document.querySelector(".orv-secret-unlock input").select(); return true;`);
    await app.session.sendKeys(field, "open sesame\uE007");
    expect(
      await until(
        () => text(".orv-editor .bn-editor"),
        (t) => t.includes("zebra4711"),
      ),
    ).toContain("zebra4711");
  });

  it("leaves nothing of its text to search and backlinks", async () => {
    const search = async (query: string) => {
      // (asked again until the modal shows: the page may be reloading just then)
      const open = await until(
        async () => {
          await js(
            `document.body.dispatchEvent(new KeyboardEvent("keydown", { key: "F", code: "KeyF", ctrlKey: true, shiftKey: true, bubbles: true, cancelable: true })); return true;`,
          );
          await new Promise((r) => setTimeout(r, 300));
          return js<boolean>(`return !!document.querySelector(".orv-gsearch__input")`);
        },
        (v) => v,
      );
      expect(open).toBe(true);
      await app.session.sendKeys(await app.session.find(".orv-gsearch__input"), query);
      await new Promise((r) => setTimeout(r, 800));
      const hits = await js<string[]>(`return [...document.querySelectorAll(".orv-gsearch__hit")].map((h) => h.textContent)`);
      await js(`document.body.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })); return true;`);
      return hits;
    };
    expect((await search("Index words")).join(" ")).toContain("Index");
    expect(await search("zebra4711")).toEqual([]);

    await js(`document.querySelector('.orv-page[data-path="Index.md"]').click(); return true;`);
    expect(
      await until(
        () => text(".orv-editor .bn-editor"),
        (t) => t.includes("Index words"),
      ),
    ).toContain("Index words");
    expect(
      await until(
        () => text(".orv-backlinks__count"),
        (t) => t !== "",
      ),
    ).toBe("0");
    expect(await js<number>(`return document.querySelectorAll('.orv-backlinks__item[data-path="Vault.md"]').length`)).toBe(0);
  });
});
