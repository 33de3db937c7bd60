import mammoth from "mammoth";
import { describe, expect, it } from "vitest";

import { docxToHtml, sanitizeDocumentHtml } from "./docx";
import { docxFixture, wLink, wPara } from "./testing";

const parse = (html: string) => {
  const div = document.createElement("div");
  div.innerHTML = html;
  return div;
};

describe("Word documents as HTML", () => {
  it("keep their text, make javascript: links inert and open http(s) links outside without opener", async () => {
    const bytes = await docxFixture(
      wPara("Intro") +
        wLink("rId1", "evil") +
        wLink("rId2", "site") +
        wLink("rId3", "data") +
        '<w:p><w:hyperlink w:anchor="part2"><w:r><w:t>to part 2</w:t></w:r></w:hyperlink></w:p>' +
        '<w:p><w:bookmarkStart w:id="0" w:name="part2"/><w:r><w:t>Part 2</w:t></w:r><w:bookmarkEnd w:id="0"/></w:p>',
      [
        { id: "rId1", target: "javascript:alert(document.cookie)" },
        { id: "rId2", target: "https://example.com/page" },
        { id: "rId3", target: "data:text/html,<script>alert(1)</script>" },
      ],
    );
    const html = await docxToHtml(bytes);
    expect(html).not.toMatch(/javascript:|data:text/i);
    const doc = parse(html);
    expect(doc.textContent).toBe("Introevilsitedatato part 2Part 2");
    const links = [...doc.querySelectorAll("a")].map((a) => [a.textContent, a.getAttribute("href"), a.getAttribute("target"), a.getAttribute("rel")]);
    expect(links).toEqual([
      ["evil", null, null, null],
      ["site", "https://example.com/page", "_blank", "noopener noreferrer"],
      ["data", null, null, null],
      ["to part 2", "#part2", null, null],
      ["", null, null, null],
    ]);
    // the bookmark the last link leads to: its id can't shadow the page's own names
    expect(doc.querySelectorAll("a")[4].id).toBe("user-content-part2");
  });

  it("a document's embedded style map can't turn its paragraphs into script", async () => {
    const plain = await docxFixture(wPara("alert(1)"));
    const mapped = await mammoth.embedStyleMap({ buffer: Buffer.from(plain) }, "p => script");
    const html = await docxToHtml(new Uint8Array(mapped.toArrayBuffer()));
    expect(html).toBe("<p>alert(1)</p>");
  });

  it("an empty document gives no HTML", async () => {
    expect(await docxToHtml(await docxFixture(""))).toBe("");
  });

  it.each([
    ['<p onclick="steal()">x</p><img src="x" onerror="steal()">', "<p>x</p><img>"],
    ['<script>steal()</script><iframe src="https://x"></iframe><p>ok</p>', "<p>ok</p>"],
    ['<p style="position:fixed;inset:0" class="orv-modal">cover</p>', "<p>cover</p>"],
    ['<a href="  JaVaScRiPt:steal()">x</a><a href="/settings">y</a><a href="mailto:a@b.c">z</a>', "<a>x</a><a>y</a><a>z</a>"],
    [
      '<img src="data:image/png;base64,iVBORw0KGgo=" alt="pic"><img src="https://tracker.example/p.gif">',
      '<img src="data:image/png;base64,iVBORw0KGgo=" alt="pic"><img>',
    ],
    ['<form action="https://x"><input name="cookie"></form><svg><script>1</script></svg>', ""],
    ['<h1 id="location">T</h1>', '<h1 id="user-content-location">T</h1>'],
  ])("sanitising %s", async (html, safe) => {
    expect(await sanitizeDocumentHtml(html)).toBe(safe);
  });
});
