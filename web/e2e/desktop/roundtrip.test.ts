// Notes keep their Markdown in the real application: real-world notes (one with CRLF line endings,
// one with front matter the codec does not write so itself, one with an HTML table, one long
// README) opened in tabs and left stay byte for byte as they were on disk; one character typed with
// WebDriver's key input into a paragraph changes, 700 ms later, only that paragraph's lines and
// the front-matter lines a save writes; keys sent at once after Enter land in the block Enter made.
import { copyFileSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

import { afterAll, describe, expect, it } from "vitest";

import { layoutOf } from "../../lib/editor/testing";
import { splitFrontMatter } from "../../lib/workspace/testing";
import { outsideConstruct } from "../line-changes";
import { openFolder } from "./steps";
import { until, useApp } from "./webdriver";

const fixtures = fileURLToPath(new URL("../fixtures/markdown", import.meta.url));
const NOTES = ["debug-readme-crlf.md", "jekyll-post-frontmatter.md", "merged-cells-table.md", "yjs-readme.md"];
const TYPED = "x";
// A time as the codec writes it (quoted, for its colons).
const ISO = '"\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}\\.\\d{3}Z"';
const squeeze = (s: string) => s.replace(/\s+/g, "");

describe("notes keep their Markdown on the desktop", () => {
  const folder = mkdtempSync(join(tmpdir(), "orvane-desktop-roundtrip-"));
  for (const name of NOTES) copyFileSync(join(fixtures, name), join(folder, name));
  const original = (name: string) => readFileSync(join(fixtures, name), "utf8");
  const onDisk = (name: string) => readFileSync(join(folder, name), "utf8");
  const app = useApp();
  afterAll(() => rmSync(folder, { recursive: true, force: true }));

  const js = <T>(script: string, args: unknown[] = []) => app.session.execute<T>(script, args);
  const stem = (name: string) => name.replace(/\.md$/, "");

  /** Makes the note's tab the active one and waits until its editor is editable with its text. */
  async function show(name: string, text: string): Promise<void> {
    const shown = await until(
      () =>
        js<string>(
          `const tab = [...document.querySelectorAll(".orv-tab")].find((t) => t.querySelector(".orv-tab__name")?.textContent === arguments[0]);
           if (tab && !tab.classList.contains("orv-tab--active")) tab.click();
           const body = [...document.querySelectorAll(".orv-editor .bn-editor[contenteditable=true]")].find((e) => e.offsetParent !== null);
           const title = body?.closest(".orv-editor")?.querySelector("input.orv-editor__title")?.value;
           return title === arguments[0] ? body.textContent : "";`,
          [stem(name)],
        ),
      (t) => squeeze(t).includes(squeeze(text)),
      20_000,
    );
    expect(squeeze(shown)).toContain(squeeze(text));
  }

  /** The note's first plain paragraph: its source range and the text the editor shows of it. */
  function firstParagraph(name: string): { start: number; end: number; text: string } {
    const { body } = splitFrontMatter(original(name));
    const s = layoutOf(body).segments.find((x) => x.kind === "paragraph" && !x.raw && x.text.trim() !== "");
    if (!s) throw new Error(`${name} has no plain paragraph`);
    return { start: s.start, end: s.end, text: s.text };
  }

  it("opens every note in a tab and, left without an edit, writes nothing", async () => {
    await openFolder(app.session, folder, { tabs: NOTES, active: NOTES[0] });
    for (const name of NOTES) await show(name, firstParagraph(name).text);
    await show(NOTES[0], firstParagraph(NOTES[0]).text);
    // Longer than the autosave's delay.
    await new Promise((r) => setTimeout(r, 1500));
    for (const name of NOTES) expect(onDisk(name), name).toBe(original(name));
    // No note and no sidecar beside them (the workspace's own folder aside).
    expect(
      readdirSync(folder)
        .filter((f) => f !== ".orvane")
        .sort(),
    ).toEqual([...NOTES].sort());
  });

  it.each(NOTES)("%s: a character typed into a paragraph changes only its lines and the front matter", async (name) => {
    const paragraph = firstParagraph(name);
    await show(name, paragraph.text);
    // The caret at the end of the paragraph's text, then WebDriver's keys into the focused editor.
    const body = await js<Record<string, string>>(
      `const body = [...document.querySelectorAll(".orv-editor .bn-editor[contenteditable=true]")].find((e) => e.offsetParent !== null);
       const squeeze = (s) => s.replace(/\\s+/g, "");
       const block = [...body.querySelectorAll('.bn-block-content[data-content-type="paragraph"]')].find((b) => squeeze(b.textContent) === arguments[0]);
       const inline = block.querySelector(".bn-inline-content");
       inline.scrollIntoView({ block: "center" });
       body.focus();
       const range = document.createRange();
       range.selectNodeContents(inline);
       range.collapse(false);
       const selection = getSelection();
       selection.removeAllRanges();
       selection.addRange(range);
       return body;`,
      [squeeze(paragraph.text)],
    );
    await new Promise((r) => setTimeout(r, 100));
    await app.session.sendKeys(Object.values(body)[0], TYPED);

    const before = original(name);
    const saved = await until(
      () => onDisk(name),
      (t) => t !== before,
    );
    const was = splitFrontMatter(before);
    const now = splitFrontMatter(saved);
    expect(outsideConstruct(was.body, now.body, paragraph.start, paragraph.end, TYPED)).toBeNull();
    if (was.header == null) {
      // written with the body's own line endings
      const eol = before.includes("\r\n") ? "\\r\\n" : "\\n";
      expect(now.header).toMatch(
        new RegExp(`^---${eol}id: [0-9a-f-]{36}${eol}title: ${stem(name)}${eol}created: ${ISO}${eol}updated: ${ISO}${eol}---$`),
      );
    } else {
      // The front matter as it stood, with the entries the codec writes for a note that lacks them
      // (an id, a creation time) and the time of the save.
      const lines = (h: string) => h.split(/\r?\n/);
      expect(lines(now.header!).filter((l) => !/^(id|created|updated): /.test(l))).toEqual(lines(was.header).filter((l) => !/^created: /.test(l)));
      expect(lines(now.header!)).toEqual(
        expect.arrayContaining([expect.stringMatching(/^id: [0-9a-f-]{36}$/), expect.stringMatching(new RegExp(`^updated: ${ISO}$`))]),
      );
    }
    if (before.includes("\r\n")) expect(now.body.replace(/\r\n/g, "")).not.toContain("\n");
  });
});

describe("typing after Enter on the desktop", () => {
  const folder = mkdtempSync(join(tmpdir(), "orvane-desktop-enter-"));
  const name = "enter-race.md";
  writeFileSync(join(folder, name), "First paragraph\n\nSecond paragraph\n");
  const app = useApp();
  afterAll(() => rmSync(folder, { recursive: true, force: true }));
  const js = <T>(script: string, args: unknown[] = []) => app.session.execute<T>(script, args);
  const onDisk = (file: string) => readFileSync(join(folder, file), "utf8");

  it("keys sent at once after Enter land in the block Enter made", async () => {
    await openFolder(app.session, folder, { tabs: [name], active: name, shows: ".orv-editor .bn-editor[contenteditable=true]" });
    const body = await until(
      () => js<Record<string, string> | null>(
      `const body = [...document.querySelectorAll(".orv-editor .bn-editor[contenteditable=true]")].find((e) => e.offsetParent !== null);
       if (!body || !body.textContent.includes("Second paragraph")) return null;
       const inline = body.querySelector('.bn-block-content[data-content-type="paragraph"] .bn-inline-content');
       body.focus();
       const range = document.createRange();
       range.selectNodeContents(inline);
       range.collapse(false);
       getSelection().removeAllRanges();
       getSelection().addRange(range);
       return body;`,
      ),
      (b) => b != null,
      20_000,
    );
    await new Promise((r) => setTimeout(r, 100));
    // Enter and the keys after it in one go, as fast as WebDriver sends them.
    await app.session.sendKeys(Object.values(body!)[0], "\uE007abc");
    const saved = await until(
      () => onDisk(name),
      (t) => t.includes("abc"),
    );
    expect(splitFrontMatter(saved).body).toBe("First paragraph\n\nabc\n\nSecond paragraph\n");
  });
});
