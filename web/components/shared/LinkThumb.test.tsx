import { act, type ReactNode } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it } from "vitest";

import { frameSandbox, LinkThumb, thumbCandidates } from "./LinkThumb";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
let root: Root | null = null;
let host: HTMLElement;

async function render(node: ReactNode) {
  if (!root) {
    host = document.createElement("div");
    document.body.append(host);
    root = createRoot(host);
  }
  await act(async () => root!.render(node));
}
const thumb = () => host.firstElementChild as HTMLElement;
const img = () => host.querySelector("img");
async function failImage() {
  const el = img();
  expect(el).not.toBeNull();
  await act(async () => {
    el!.dispatchEvent(new Event("error"));
  });
}

afterEach(() => {
  act(() => root?.unmount());
  root = null;
  document.body.innerHTML = "";
});

describe("link thumbnail", () => {
  it("tries the page image, the favicon, the origin's favicon, then falls back to an icon", async () => {
    await render(
      <LinkThumb url="https://example.com/a/b?q=1" image="https://cdn.example.com/og.png" favicon="https://example.com/f.png" kind="youtube" />,
    );
    const seen: Array<[string, string | undefined, boolean]> = [];
    const note = () => seen.push([img()!.className, img()!.getAttribute("src") ?? undefined, !!host.querySelector(".orv-linkthumb__play")]);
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
    expect(host.querySelector("iframe")).toBeNull();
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
    const frame = host.querySelector("iframe")!;
    expect(frame.className).toBe("orv-linkthumb__frame");
    expect(frame.getAttribute("src")).toBe("https://other.example/page");
    expect(frame.getAttribute("sandbox")).toBe("allow-scripts allow-same-origin");
    expect([frame.getAttribute("loading"), frame.getAttribute("scrolling"), frame.getAttribute("tabindex")]).toEqual(["lazy", "no", "-1"]);

    await render(<LinkThumb url={`${location.origin}/notes/a`} allowIframe />);
    await failImage();
    expect(host.querySelector("iframe")!.getAttribute("sandbox")).toBe("allow-scripts");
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
