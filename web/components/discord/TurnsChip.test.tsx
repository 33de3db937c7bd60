import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it } from "vitest";

import { beginTurn, endTurn } from "@/lib/discord";

import { GatewayTabMark, gatewayTurnsItem } from "./TurnsChip";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | null = null;
let host: HTMLElement | null = null;
afterEach(() => {
  act(() => root?.unmount());
  host?.remove();
  root = host = null;
});

function Bar() {
  const data = gatewayTurnsItem.useData({ root: "/a", isDesktop: true, now: 0 });
  const Chip = gatewayTurnsItem.Chip;
  return (
    <>
      {data ? <Chip data={data} ctx={{ root: "/a", isDesktop: true, now: 0 }} popover={{ open: false, toggle() {}, close() {} }} /> : null}
      <i className="a">
        <GatewayTabMark root="/a" />
      </i>
      <i className="b">
        <GatewayTabMark root="/b" />
      </i>
    </>
  );
}

describe("the gateway's turns in the frame", () => {
  it("shows the running turns in the status bar and on their workspace's tab", () => {
    host = document.createElement("div");
    document.body.appendChild(host);
    root = createRoot(host);
    act(() => root!.render(<Bar />));
    expect(host.querySelector('[data-kind="discord"]')).toBeNull();
    act(() => {
      beginTurn("discord:1:m1", "/a", 1);
      beginTurn("discord:1:m2", "/a", 2);
    });
    expect(host.querySelector(".orv-statusbar__bg")?.getAttribute("title")?.split("\n").slice(0, 2)).toEqual([
      "Discord Gateway · a",
      "Discord Gateway · a",
    ]);
    expect(host.querySelector(".a [data-kind]")?.getAttribute("aria-label")).toBe("Discord Gateway · 2");
    expect(host.querySelector(".b [data-kind]")).toBeNull();
    act(() => {
      endTurn("discord:1:m1");
      endTurn("discord:1:m2");
    });
    expect(host.querySelector(".a [data-kind]")).toBeNull();
    expect(host.querySelector(".orv-statusbar__bg")?.textContent).toBe("Discord Gateway");
  });
});
