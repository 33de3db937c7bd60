import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";

import { reactRoot } from "@/components/testing";

import { webFrameSandbox } from "./sandbox";
import { WebFrameViewer } from "./WebFrameViewer";

afterEach(() => vi.restoreAllMocks());
const view = reactRoot();
const render = (url: string, title?: string) => view.render(<WebFrameViewer url={url} title={title} />);
const $ = <T extends Element = HTMLElement>(sel: string) => view.host.querySelector<T>(sel);
const FULL = "allow-scripts allow-same-origin allow-forms allow-popups allow-popups-to-escape-sandbox";
const WITHOUT_ORIGIN = "allow-scripts allow-forms allow-popups allow-popups-to-escape-sandbox";

describe("the web frame", () => {
  it("frames the page under its bar; the buttons open it in a new context without opener (in a browser)", async () => {
    const open = vi.spyOn(window, "open").mockImplementation(() => null);
    await render("https://example.com/page", "Example");
    expect([$(".orv-fv__weburl")?.textContent, $(".orv-fv__weburl")?.getAttribute("title")]).toEqual([
      "https://example.com/page",
      "https://example.com/page",
    ]);
    const frame = $<HTMLIFrameElement>("iframe.orv-fv__frame")!;
    expect([frame.getAttribute("src"), frame.getAttribute("sandbox"), frame.getAttribute("referrerpolicy"), frame.title]).toEqual([
      "https://example.com/page",
      FULL,
      "strict-origin-when-cross-origin",
      "Example",
    ]);
    const [app, browser] = [...view.host.querySelectorAll<HTMLButtonElement>("button")];
    expect([app.textContent, app.title, browser.textContent]).toEqual([
      "Open in app window (sign-in / edit)",
      "Open in app window — sign-in and editing work here (not possible inside the preview)",
      "Open in browser",
    ]);
    await act(async () => app.click());
    await act(async () => browser.click());
    expect(open.mock.calls).toEqual([
      ["https://example.com/page", "_blank", "noopener,noreferrer"],
      ["https://example.com/page", "_blank", "noopener,noreferrer"],
    ]);
  });

  it("never lets a page of the app's own origin script the app, and frames nothing but web addresses", async () => {
    await render(`${location.origin}/index.html`);
    expect($("iframe")!.getAttribute("sandbox")).toBe(WITHOUT_ORIGIN);
    expect($("iframe")!.title).toBe(`${location.origin}/index.html`);
    view.unmount();
    await render("javascript:alert(1)");
    expect($("iframe")).toBeNull();
  });

  it.each([
    ["https://other.example/x", "http://127.0.0.1:4431", FULL],
    ["http://127.0.0.1:4431/x", "http://127.0.0.1:4431", WITHOUT_ORIGIN],
    ["HTTP://127.0.0.1:4431", "http://127.0.0.1:4431", WITHOUT_ORIGIN],
    ["http://127.0.0.1:9999/x", "http://127.0.0.1:4431", FULL],
    ["https://localhost/x", "orvane://localhost", FULL],
    ["https://other.example/x", null, WITHOUT_ORIGIN],
  ])("frames %s in a page of %s with %j", (url, origin, sandbox) => {
    expect(webFrameSandbox(url, origin)).toBe(sandbox);
  });
});
