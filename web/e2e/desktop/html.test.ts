// An HTML file in the real application under Xvfb, driven through WebDriver: it renders from its
// preview address with the style sheet beside it and its own script running, and after an edit in
// the source mode the page reloads with the new text.
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { afterAll, describe, expect, it } from "vitest";

import { openFolder } from "./steps";
import { until, useApp } from "./webdriver";

const CTRL_END = "\uE009\uE010\uE000"; // Control down, End, all keys up
const PAGE = `<!doctype html>
<html><head><link rel="stylesheet" href="style.css"></head>
<body><h1>Hello from the page</h1><script>document.body.dataset.ran = "yes";</script></body></html>
`;

describe("an HTML file on the desktop", () => {
  const folder = mkdtempSync(join(tmpdir(), "orvane-desktop-html-"));
  mkdirSync(join(folder, "site"));
  writeFileSync(join(folder, "site/index.html"), PAGE);
  writeFileSync(join(folder, "site/style.css"), "h1 { color: rgb(1, 2, 3); }\n");
  const app = useApp();
  afterAll(() => rmSync(folder, { recursive: true, force: true }));
  const js = <T>(script: string, args: unknown[] = []) => app.session.execute<T>(script, args);
  const src = () => js<string>(`return document.querySelector("iframe.orv-fv__html")?.getAttribute("src") ?? ""`);

  /** Runs `script` inside the page's frame (which has no origin the page could reach into). */
  async function inFrame<T>(script: string): Promise<T> {
    const index = await js<number>(`const own = document.querySelector("iframe.orv-fv__html").contentWindow;
       for (let i = 0; i < window.frames.length; i++) if (window.frames[i] === own) return i;
       return -1;`);
    await app.session.switchToFrame(index);
    try {
      return await js<T>(script);
    } finally {
      await app.session.switchToFrame(null);
    }
  }
  const framed = () =>
    inFrame<{ text: string; color: string; ran: string }>(
      `const h1 = document.querySelector("h1");
       return { text: document.body.innerText, color: h1 ? getComputedStyle(h1).color : "", ran: document.body.dataset.ran ?? "" };`,
    ).catch((e) => ({ text: String(e), color: "", ran: "" }));
  const pageMenu = (label: string) =>
    js<boolean>(
      `const b = [...document.querySelectorAll(".orv-pm button")].find((b) => b.textContent === arguments[0]);
       if (b) b.click();
       return !!b;`,
      [label],
    );

  it("renders from its preview address, with what lies beside it and its script", async () => {
    await openFolder(app.session, folder, { tabs: ["site/index.html"] });
    const address = await until(src, (s) => s !== "");
    expect(address).toMatch(/^orvpreview:\/\/localhost\/.*\/site\/index\.html\?v=0$/);
    expect(decodeURIComponent(address.slice("orvpreview://localhost".length, -"?v=0".length))).toMatch(/\/site\/index\.html$/);
    expect(await js<string>(`return document.querySelector("iframe.orv-fv__html").getAttribute("sandbox")`)).toBe("allow-scripts");
    const page = await until(framed, (p) => p.ran === "yes" && p.color === "rgb(1, 2, 3)");
    expect(page).toEqual({ text: "Hello from the page", color: "rgb(1, 2, 3)", ran: "yes" });
  });

  it("reloads with the new text after an edit in the source mode", async () => {
    await js(`document.querySelector(".orv-main__fab").click(); return true;`);
    const menu = () => js<string[]>(`return [...document.querySelectorAll(".orv-pm button")].map((b) => b.textContent)`);
    expect(await until(menu, (m) => m.includes("Print"))).toEqual([
      "Preview",
      "Edit source",
      "AI edit",
      "Open in browser",
      "Publish to the web",
      "Add bookmark",
      "Print",
    ]);
    expect(
      await until(
        () => pageMenu("Edit source"),
        (found) => found,
      ),
    ).toBe(true);
    expect(
      await until(
        () => js<string>(`return document.querySelector(".orv-fv .cm-content")?.textContent ?? ""`),
        (t) => t.includes("Hello"),
      ),
    ).toContain("Hello from the page");
    // the document tools close, so that they cover none of the editor
    await js(`document.querySelector(".orv-doctools__close").click(); return true;`);
    const content = await app.session.find(".orv-fv .cm-content");
    await app.session.click(content);
    // the chord on its own, so that no letter is typed while Control may still be down
    await app.session.sendKeys(content, CTRL_END);
    await app.session.sendKeys(content, "Added on the desktop");
    expect(
      await until(
        () => readFileSync(join(folder, "site/index.html"), "utf8"),
        (t) => t.endsWith("Added on the desktop"),
        5000,
      ),
    ).toBe(`${PAGE}Added on the desktop`);
    await js(`document.querySelector(".orv-main__fab").click(); return true;`);
    expect(
      await until(
        () => pageMenu("Preview"),
        (found) => found,
      ),
    ).toBe(true);
    expect(await until(src, (s) => s.endsWith("?v=1"))).toMatch(/\/site\/index\.html\?v=1$/);
    const page = await until(framed, (p) => p.text.includes("Added on the desktop"));
    expect(page.text).toMatch(/^Hello from the page\s+Added on the desktop$/);
    expect(page.color).toBe("rgb(1, 2, 3)");
  });
});
