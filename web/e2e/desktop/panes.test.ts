// Document tabs and panes in the real application under Xvfb, driven through WebDriver with real
// key input: the tab bar's "+" makes a new note that opens in a tab and is written once it has a
// body; a note open in two panes is edited in the focused one only, written once, and the other
// pane shows the saved text read-only.
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { afterAll, describe, expect, it } from "vitest";

import { caretToEnd, openFolder } from "./steps";
import { until, useApp } from "./webdriver";

describe("tabs and panes on the desktop", () => {
  const folder = mkdtempSync(join(tmpdir(), "orvane-desktop-panes-"));
  writeFileSync(join(folder, "Shared.md"), "Shared body\n");
  const app = useApp();
  afterAll(() => rmSync(folder, { recursive: true, force: true }));
  const onDisk = (name: string) => (existsSync(join(folder, name)) ? readFileSync(join(folder, name), "utf8") : "");
  const js = <T>(script: string, args: unknown[] = []) => app.session.execute<T>(script, args);
  const tabNames = () => js<string[]>(`return [...document.querySelectorAll(".orv-tab .orv-tab__name")].map((e) => e.textContent)`);

  /** Opens the folder with these stored tabs and panes, and waits for the page. */
  const openWorkspace = (tabs: string[], panes?: unknown) =>
    openFolder(app.session, folder, { tabs, storage: { [`orvane:panes:${folder}`]: panes ? JSON.stringify(panes) : null } });

  const caretAtEnd = (scope: string) => caretToEnd(app.session, scope);

  it("the tab bar's + creates a note that opens in a tab and is written once it has a body", async () => {
    await openWorkspace(["Shared.md"]);
    expect(await until(tabNames, (n) => n.length === 1)).toEqual(["Shared"]);
    await app.session.click(await app.session.find(".orv-tab__new"));
    expect(await until(tabNames, (n) => n.length === 2)).toEqual(["Shared", "Untitled"]);
    expect(await js<string>(`return document.querySelector(".orv-tab--active .orv-tab__name")?.textContent ?? ""`)).toBe("Untitled");
    expect(
      await until(
        () => js<string>(`return document.querySelector("input.orv-editor__title")?.value ?? ""`),
        (v) => v !== "",
      ),
    ).toBe("Untitled");
    // a draft: nothing on disk until the body is written
    expect(existsSync(join(folder, "Untitled.md"))).toBe(false);

    const body = await app.session.find(".orv-editor .bn-editor[contenteditable=true]");
    await app.session.click(body);
    await app.session.sendKeys(body, "Fresh words");
    const text = await until(
      () => onDisk("Untitled.md"),
      (t) => t.includes("Fresh words"),
    );
    expect(text).toMatch(/^---\nid: .+\ntitle: Untitled\n[\s\S]*Fresh words\n?$/);
    expect(await tabNames()).toEqual(["Shared", "Untitled"]);
  });

  it("a note open in two panes is typed in the focused one, written once, and the other pane shows it read-only", async () => {
    const leaf = (id: string) => ({ type: "leaf", id, payload: { root: folder, relPath: "Shared.md" } });
    await openWorkspace(["Shared.md"], {
      tree: { type: "split", id: "s", orient: "row", ratio: 0.5, a: leaf("left"), b: leaf("right") },
      focusedId: "right",
      maximizedId: null,
    });
    const left = '.orv-split__cell[data-pane-id="left"]';
    const right = '.orv-split__cell[data-pane-id="right"]';
    const readOnlyText = () =>
      js<string>(`return document.querySelector(arguments[0] + " .orv-doc--readonly .orv-doc__md")?.textContent ?? ""`, [left]);
    expect(await until(readOnlyText, (t) => t.includes("Shared body"))).toContain("Shared body");
    const editorsIn = () =>
      js<[number, number]>(`return [arguments[0], arguments[1]].map((c) => document.querySelectorAll(c + " .orv-editor").length)`, [left, right]);
    expect(await until(editorsIn, ([l, r]) => r === 1 && l === 0)).toEqual([0, 1]);

    const body = await app.session.find(`${right} .orv-editor .bn-editor[contenteditable=true]`);
    await until(
      () => js<string>(`return document.querySelector(arguments[0] + " .bn-editor")?.textContent ?? ""`, [right]),
      (t) => t.includes("Shared body"),
    );
    await caretAtEnd(right);
    await app.session.sendKeys(body, " typed once");
    const written = await until(
      () => onDisk("Shared.md"),
      (t) => t.includes("typed once"),
    );
    expect(written.match(/typed once/g)).toHaveLength(1);
    expect(written).toContain("Shared body typed once");

    const savedAt = statSync(join(folder, "Shared.md")).mtimeMs;
    expect(await until(readOnlyText, (t) => t.includes("typed once"))).toContain("Shared body typed once");
    // the read-only pane writes nothing: the file stays as the one save left it
    await new Promise((r) => setTimeout(r, 1500));
    expect([onDisk("Shared.md"), statSync(join(folder, "Shared.md")).mtimeMs]).toEqual([written, savedAt]);
    expect(await editorsIn()).toEqual([0, 1]);
  });
});
