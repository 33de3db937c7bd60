// A code file in the real application under Xvfb, driven through WebDriver with real key input:
// opened from its stored tab it edits in the focused pane, what is typed reaches the disk, typing
// that goes on across the file's own save loses nothing, and what was typed right before the tab
// closes is written too. A mind map made by the codec opens in the same application, and a topic
// added with the keyboard reaches the file.
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import JSZip from "jszip";
import { afterAll, describe, expect, it } from "vitest";

import { packXmind, seedDocument } from "@/lib/mindmap";

import { openDocs, openFolder, reload } from "./steps";
import { until, useApp } from "./webdriver";

const CTRL_END = "\uE009\uE010"; // Control down and End; the modifier is let go when the call ends

/** Ctrl+End on its own call (WebKit's driver keeps Control down past a null key), then `text`. */
async function typeAtEnd(session: { sendKeys(e: string, t: string): Promise<unknown> }, element: string, text: string) {
  await session.sendKeys(element, CTRL_END);
  await session.sendKeys(element, text);
}

describe("a code file on the desktop", () => {
  const folder = mkdtempSync(join(tmpdir(), "orvane-desktop-code-"));
  mkdirSync(join(folder, "src"));
  writeFileSync(join(folder, "src/main.ts"), "export const start = 1;\n");
  const app = useApp();
  afterAll(() => rmSync(folder, { recursive: true, force: true }));
  const onDisk = () => readFileSync(join(folder, "src/main.ts"), "utf8");
  const js = <T>(script: string, args: unknown[] = []) => app.session.execute<T>(script, args);
  const shown = () => js<string>(`return document.querySelector(".orv-fv .cm-content")?.textContent ?? ""`);

  it("opens in the focused pane's editor, and what is typed reaches the disk", async () => {
    await openFolder(app.session, folder, { tabs: ["src/main.ts"] });
    expect(await until(shown, (t) => t.includes("export const start = 1;"))).toBe("export const start = 1;");

    const content = await app.session.find(".orv-fv .cm-content");
    await app.session.click(content);
    await typeAtEnd(app.session, content, "let typed on the desktop");
    expect(await until(onDisk, (t) => t.includes("typed on the desktop"), 5000)).toBe("export const start = 1;\nlet typed on the desktop");
  });

  it("keeps typing that goes on across the file's own save", async () => {
    const content = await app.session.find(".orv-fv .cm-content");
    await typeAtEnd(app.session, content, " and more");
    await new Promise((r) => setTimeout(r, 820)); // the save starts; the next keys go in while it is read back
    await app.session.sendKeys(content, " while it saved");
    const expected = "export const start = 1;\nlet typed on the desktop and more while it saved";
    expect(await until(onDisk, (t) => t === expected, 5000)).toBe(expected);
    expect(await shown()).toBe(expected.replace("\n", ""));
  });

  it("writes what was typed right before the tab was closed", async () => {
    const content = await app.session.find(".orv-fv .cm-content");
    await typeAtEnd(app.session, content, " then closed");
    await js(`document.querySelector(".orv-tab--active .orv-tab__close, .orv-tab[aria-selected=true] .orv-tab__close").click(); return true;`);
    const expected = "export const start = 1;\nlet typed on the desktop and more while it saved then closed";
    expect(await until(onDisk, (t) => t === expected, 5000)).toBe(expected);
  });

  it("opens a mind map made by the codec, and a topic added with Tab is in the file", async () => {
    writeFileSync(join(folder, "plan.xmind"), Buffer.from(await packXmind(seedDocument("Desk plan")), "base64"));
    const titles = async () => {
      const zip = await JSZip.loadAsync(readFileSync(join(folder, "plan.xmind")));
      const [sheet] = JSON.parse(await zip.file("content.json")!.async("string"));
      return (sheet.rootTopic.children?.attached ?? []).map((t: { title: string }) => t.title).join("|");
    };
    await reload(app.session, openDocs(folder, ["plan.xmind"]));
    const nodes = () => js<string[]>(`return [...document.querySelectorAll(".orv-fv .orv-mm__node .orv-mm__label")].map((n) => n.textContent)`);
    expect(await until(nodes, (n) => n.length === 3, 15_000)).toEqual(["Desk plan", "Topic 1", "Topic 2"]);
    const stage = await app.session.find(".orv-fv .orv-mm__stage");
    await app.session.click(await app.session.find(".orv-fv .orv-mm__node--root"));
    await app.session.sendKeys(stage, "\uE004");
    expect(await until(titles, (t) => t === "Topic 1|Topic 2|", 5000)).toBe("Topic 1|Topic 2|");
    const field = await app.session.find(".orv-fv textarea.orv-mm__field");
    await app.session.sendKeys(field, "From the desk\uE007");
    expect(await until(titles, (t) => t.endsWith("From the desk"), 5000)).toBe("Topic 1|Topic 2|From the desk");
  });
});
