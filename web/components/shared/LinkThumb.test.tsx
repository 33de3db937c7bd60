import { act } from "react";
import { describe, expect, it } from "vitest";

import { reactRoot } from "@/components/testing";

import { frameSandbox, LinkThumb, thumbCandidates } from "./LinkThumb";

const view = reactRoot();
const render = view.render;
const thumb = () => view.host.firstElementChild as HTMLElement;
const img = () => view.host.querySelector("img");
async function failImage() {
  const el = img();
  expect(el).not.toBeNull();
  await act(async () => {
    el!.dispatchEvent(new Event("error"));
  });
}

describe("link thumbnail", () => {
  it("tries the page image, the favicon, the origin's favicon, then falls back to an icon", async () => {
    await render(
      <LinkThumb url="https://example.com/a/b?q=1" image="https://cdn.example.com/og.png" favicon="https://example.com/f.png" kind="youtube" />,
    );
    const seen: Array<[string, string | undefined, boolean]> = [];
    const note = () => seen.push([img()!.className, img()!.getAttribute("src") ?? undefined, !!view.host.querySelector(".orv-linkthumb__play")]);
    note();
    expect(img()!.getAttribute("loading")).toBe("lazy");
    expect(img()!.getAttribute("referrerpolicy")).toBe("no-referrer");
    await failImage();
    note();
    await failImage();
    note();
    expect(seen).toEqual([
      ["orv-linkthumb__og", "https://cdn.example.com/og.png", true],
      ["orv-linkthumb__fav", "https://example.com/f.png", false],
      ["orv-linkthumb__fav", "https://example.com/favicon.ico", false],
    ]);
    await failImage();
    expect(img()).toBeNull();
    expect(view.host.querySelector("iframe")).toBeNull();
    expect(thumb().className).toBe("orv-linkthumb orv-linkthumb--icon");
  });

  it("starts over when the address or its images change", async () => {
    await render(<LinkThumb url="https://a.example/" image="https://a.example/og.png" />);
    await failImage();
    expect(img()!.getAttribute("src")).toBe("https://a.example/favicon.ico");
    await render(<LinkThumb url="https://a.example/" image="https://a.example/og2.png" />);
    expect(img()!.getAttribute("src")).toBe("https://a.example/og2.png");
    await failImage();
    await failImage();
    expect(img()).toBeNull();
    await render(<LinkThumb url="https://b.example/" image="https://a.example/og2.png" variant="compact" />);
    expect(img()!.className).toBe("orv-linkthumb__og");
    expect(thumb().className).toBe("orv-linkthumb orv-linkthumb--compact");
  });

  it("moves on even when the given favicon is the origin's own", async () => {
    await render(<LinkThumb url="https://a.example/x" favicon="https://a.example/favicon.ico" />);
    await failImage();
    expect(img()).toBeNull();
    expect(thumb().classList.contains("orv-linkthumb--icon")).toBe(true);
  });

  it("frames another site with its own origin, but never grants the app's origin to a frame", async () => {
    await render(<LinkThumb url="https://other.example/page" allowIframe />);
    await failImage();
    const frame = view.host.querySelector("iframe")!;
    expect(frame.className).toBe("orv-linkthumb__frame");
    expect(frame.getAttribute("src")).toBe("https://other.example/page");
    expect(frame.getAttribute("sandbox")).toBe("allow-scripts allow-same-origin");
    expect([frame.getAttribute("loading"), frame.getAttribute("scrolling"), frame.getAttribute("tabindex")]).toEqual(["lazy", "no", "-1"]);

    await render(<LinkThumb url={`${location.origin}/notes/a`} allowIframe />);
    await failImage();
    expect(view.host.querySelector("iframe")!.getAttribute("sandbox")).toBe("allow-scripts");
  });

  it.each([
    ["https://other.example/x", "http://localhost:3000", "allow-scripts allow-same-origin"],
    ["http://localhost:3000/x", "http://localhost:3000", "allow-scripts"],
    ["HTTP://LOCALHOST:3000/x", "http://localhost:3000", "allow-scripts"],
    ["http://localhost:3001/x", "http://localhost:3000", "allow-scripts allow-same-origin"],
    ["about:blank", "http://localhost:3000", "allow-scripts"],
    ["data:text/html,<p>x</p>", "http://localhost:3000", "allow-scripts"],
    ["blob:http://localhost:3000/1234", "http://localhost:3000", "allow-scripts"],
    ["https://other.example/x", null, "allow-scripts"],
  ])("the frame of %s on %s is sandboxed %j", (url, origin, sandbox) => {
    expect(frameSandbox(url, origin)).toBe(sandbox);
  });

  it("lists candidates without blanks, duplicates or a favicon for non-web addresses", () => {
    expect(thumbCandidates("https://a.example/x", "", " https://a.example/favicon.ico ")).toEqual([
      { src: "https://a.example/favicon.ico", role: "fav" },
    ]);
    expect(thumbCandidates("not a url", null, null)).toEqual([]);
    expect(thumbCandidates("mailto:a@b.c", "https://i/x.png")).toEqual([{ src: "https://i/x.png", role: "og" }]);
  });
});
