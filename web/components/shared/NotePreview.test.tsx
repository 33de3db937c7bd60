import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";

import { NotePreview, notePreviewText } from "./NotePreview";

describe("note preview text", () => {
  it("cuts a long body at 600 characters when its last newline is early", () => {
    const body = `${"a".repeat(200)}\n${"b".repeat(499)}`;
    const text = notePreviewText(body);
    expect(text).toBe(`${"a".repeat(200)}\n${"b".repeat(399)}…`);
    expect(text.length).toBe(601);
  });

  it("cuts at the last newline after position 300, trailing space trimmed", () => {
    const body = `${"a".repeat(400)}  \n${"b".repeat(400)}`;
    expect(notePreviewText(body)).toBe(`${"a".repeat(400)}…`);
    expect(notePreviewText("x".repeat(600))).toBe("x".repeat(600));
  });

  it("closes a fence left open by the cut", () => {
    const body = `intro\n\`\`\`ts\n${"const x = 1;\n".repeat(60)}\`\`\`\nafter`;
    const text = notePreviewText(body);
    expect(text.endsWith("…\n```")).toBe(true);
    expect(text.split("\n").filter((l) => l.startsWith("```"))).toHaveLength(2);
    expect(notePreviewText("```\ncode\n```")).toBe("```\ncode\n```");
  });

  it.each([
    ["a\r\nb\r\n\r\n\r\n\r\nc", "a\nb\n\nc"],
    ["  \n\n hi \n\n", "hi"],
    ["see ![[diagram.png]] and ![alt](pic.png) here", "see  and  here"],
    ["![[only.png]]", ""],
    ["link [[Some Note]] and [[target| Alias ]] and [[ padded ]]", "link Some Note and Alias and padded"],
    ["[[a#Heading|b]] ok", "b ok"],
    ["[text](https://x.example) stays", "[text](https://x.example) stays"],
    ["", ""],
  ])("%j previews as %j", (body, text) => {
    expect(notePreviewText(body)).toBe(text);
  });
});

describe("NotePreview", () => {
  function render(body: string, empty?: React.ReactNode) {
    const host = document.createElement("div");
    host.innerHTML = renderToStaticMarkup(<NotePreview body={body} className="card" empty={empty} />);
    return host;
  }

  it("renders Markdown with plain-text links, no images and line breaks kept", () => {
    const host = render(
      "# Title\nline one\nline two [site](https://x.example) ![pic](p.png) <img src=x onerror=alert(1)>\n\n- [ ] task\n\n~~old~~ https://auto.example",
    );
    const root = host.firstElementChild!;
    expect(root.className).toBe("orv-npb card");
    expect(root.querySelector("h1")!.textContent).toBe("Title");
    expect(root.querySelector("p br")).not.toBeNull();
    expect(root.querySelectorAll("a, img")).toHaveLength(0);
    expect(Array.from(root.querySelectorAll("span.orv-npb__link"), (s) => s.textContent)).toEqual(["site", "https://auto.example"]);
    expect(root.querySelector("del")!.textContent).toBe("old");
    expect(root.querySelector('input[type="checkbox"]')).not.toBeNull();
  });

  it("shows the empty content when there is nothing to preview", () => {
    expect(render("![[a.png]]\n\n", <em>Nothing yet</em>).innerHTML).toBe("<em>Nothing yet</em>");
    expect(render("   ").innerHTML).toBe("");
  });
});
