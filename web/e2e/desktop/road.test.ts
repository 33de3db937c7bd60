// A note's whole road in the real application under Xvfb, driven through WebDriver with real key
// input: the workspace folder opens, a note is created from the tree, a heading and a paragraph are
// typed and land on disk with the sidecar; the note is renamed in the tree and the file follows;
// another program changes the file and the open note reloads; changed again while typing is unsaved,
// it shows the changed-on-disk banner, keeps the typing and writes nothing until Reload takes the
// disk's text; the tab is closed right after typing and the text is on disk. A note saved with a
// wiki link to a missing note shows that link in the status bar's broken links once the reference
// mirror has sent it (1.5 s after the change); creating the missing note takes it away.
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { afterAll, describe, expect, it } from "vitest";

import { caretToEnd, openFolder, shows } from "./steps";
import { until, useApp } from "./webdriver";

describe("a note's road on the desktop", () => {
  const folder = mkdtempSync(join(tmpdir(), "orvane-desktop-road-"));
  writeFileSync(join(folder, "Welcome.md"), "Hello\n");
  const app = useApp();
  afterAll(() => rmSync(folder, { recursive: true, force: true }));
  const onDisk = (name: string) => (existsSync(join(folder, name)) ? readFileSync(join(folder, name), "utf8") : "");

  const js = <T>(script: string, args: unknown[] = []) => app.session.execute<T>(script, args);
  const caretAtEnd = () => caretToEnd(app.session);
  const visible = (css: string) => shows(app.session, css);

  it("opens the folder, creates a note from the tree and writes what is typed", async () => {
    await openFolder(app.session, folder);
    expect(await visible('.orv-page[data-path="Welcome.md"]')).toBe(true);

    await js(
      `document.querySelector(".orv-section__head--folder").dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, clientX: 120, clientY: 120 })); return true;`,
    );
    await visible(".orv-menu__item");
    await js(`[...document.querySelectorAll(".orv-menu__item")].find((b) => b.textContent === "New page").click(); return true;`);
    expect(await visible("input.orv-editor__title")).toBe(true);

    const title = await app.session.find("input.orv-editor__title");
    await app.session.click(title);
    await js(`const i = document.querySelector("input.orv-editor__title"); i.select(); return true;`);
    await app.session.sendKeys(title, "Desk road");
    const body = await app.session.find(".orv-editor .bn-editor[contenteditable=true]");
    await app.session.click(body);
    await app.session.sendKeys(body, "# A heading\uE007A paragraph.");
    const text = await until(
      () => onDisk("Desk road.md"),
      (t) => t.includes("A paragraph."),
    );
    expect(text).toMatch(/^---\nid: .+\ntitle: Desk road\n[\s\S]*# A heading\n\nA paragraph\.\n?$/);
    expect(
      await until(
        () => onDisk(".Desk road.md.orv.json"),
        (t) => t.includes('"mdHash"'),
      ),
    ).toContain('"mdHash"');
  });

  it("renames the note in the tree and the file follows", async () => {
    expect(await visible('.orv-page[data-path="Desk road.md"]')).toBe(true);
    await js(`document.querySelector('.orv-page[data-path="Desk road.md"] .orv-page__more').click(); return true;`);
    await visible(".orv-menu__item");
    await js(`[...document.querySelectorAll(".orv-menu__item")].find((b) => b.textContent === "Rename").click(); return true;`);
    await visible(".orv-page__rename");
    const input = await app.session.find(".orv-page__rename");
    await js(`document.querySelector(".orv-page__rename").select(); return true;`);
    await app.session.sendKeys(input, "Renamed on desk\uE007");
    expect(
      await until(
        () => existsSync(join(folder, "Renamed on desk.md")),
        (v) => v,
      ),
    ).toBe(true);
    expect(existsSync(join(folder, "Desk road.md"))).toBe(false);
    const tabs = await until(
      () => js<string[]>(`return [...document.querySelectorAll(".orv-tab .orv-tab__name")].map((e) => e.textContent)`),
      (n) => n.includes("Renamed on desk"),
    );
    expect(tabs).toContain("Renamed on desk");
  });

  it("reloads the open note when another program changes the file", async () => {
    writeFileSync(join(folder, "Renamed on desk.md"), onDisk("Renamed on desk.md").replace("A paragraph.", "Changed elsewhere."));
    const shown = await until(
      () => js<string>(`return document.querySelector(".orv-editor .bn-editor")?.textContent ?? ""`),
      (t) => t.includes("Changed elsewhere."),
    );
    expect(shown).toContain("Changed elsewhere.");
  });

  it("keeps unsaved typing when another program changes the file, until Reload takes the disk's text", async () => {
    const body = await app.session.find(".orv-editor .bn-editor[contenteditable=true]");
    await caretAtEnd();
    await app.session.sendKeys(body, " typed");
    // within the autosave's pause: the typing is not on disk yet
    const outside = onDisk("Renamed on desk.md").replace("Changed elsewhere.", "Changed twice.");
    writeFileSync(join(folder, "Renamed on desk.md"), outside);
    expect(await visible(".orv-main__banner")).toBe(true);
    expect(await js<string>(`return document.querySelector(".orv-main__banner").textContent`)).toContain("This note changed on disk.");
    expect(await js<string>(`return document.querySelector(".orv-editor .bn-editor").textContent`)).toContain("Changed elsewhere. typed");
    await new Promise((r) => setTimeout(r, 1500)); // past the autosave's pause
    expect(onDisk("Renamed on desk.md")).toBe(outside);
    await js(`document.querySelector(".orv-main__banner-reload").click(); return true;`);
    const shown = await until(
      () => js<string>(`return document.querySelector(".orv-editor .bn-editor")?.textContent ?? ""`),
      (t) => t.includes("Changed twice."),
    );
    expect(shown).not.toContain("typed");
    expect(await js<boolean>(`return !document.querySelector(".orv-main__banner")`)).toBe(true);
    await new Promise((r) => setTimeout(r, 1000));
    expect(onDisk("Renamed on desk.md")).toBe(outside);
    // the rest of the road goes on from the disk's text
    writeFileSync(join(folder, "Renamed on desk.md"), outside.replace("Changed twice.", "Changed elsewhere."));
    await until(
      () => js<string>(`return document.querySelector(".orv-editor .bn-editor")?.textContent ?? ""`),
      (t) => t.includes("Changed elsewhere."),
    );
  });

  it("saves what was typed right before the tab was closed", async () => {
    const body = await app.session.find(".orv-editor .bn-editor[contenteditable=true]");
    await caretAtEnd();
    await app.session.sendKeys(body, " Closing now");
    await js(`document.querySelector(".orv-tab--active .orv-tab__close, .orv-tab[aria-selected=true] .orv-tab__close").click(); return true;`);
    expect(
      await until(
        () => onDisk("Renamed on desk.md"),
        (t) => t.includes("Changed elsewhere. Closing now"),
      ),
    ).toContain("Changed elsewhere. Closing now");
    expect(existsSync(join(folder, "Desk road.md"))).toBe(false);
  });

  it("lists a saved wiki link to a missing note as broken, until the note exists", async () => {
    const chipTargets = () =>
      js<string[] | null>(
        `const chip = document.querySelector(".orv-dangling__chip");
         if (!chip) return null;
         if (!document.querySelector(".orv-dangling")) chip.click();
         return [...document.querySelectorAll(".orv-dangling__target")].map((e) => e.textContent);`,
      );
    const saved = Date.now();
    writeFileSync(join(folder, "Links.md"), "See [[Missing note]] and [[Welcome]].\n");
    const listed = await until(chipTargets, (t) => !!t && t.includes("Missing note.md"), 15_000);
    const after = Date.now() - saved;
    expect(listed).toEqual(["Missing note.md"]);
    expect(after).toBeGreaterThanOrEqual(1_500);
    console.log(`broken link listed ${after} ms after the save`);
    await js(`document.querySelector(".orv-statusbar__backdrop")?.click(); return true;`);

    writeFileSync(join(folder, "Missing note.md"), "Here now.\n");
    expect(await until(chipTargets, (t) => t === null, 15_000)).toBe(null);
  });
});
