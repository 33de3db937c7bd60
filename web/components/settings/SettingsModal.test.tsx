import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it } from "vitest";

import { registerSettingsSection, type SettingsTabProps } from "@/lib/settings";

import { SettingsModal } from "./SettingsModal";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const offs: Array<() => void> = [];
let root: Root | null = null;
let host: HTMLElement | null = null;
afterEach(() => {
  act(() => root?.unmount());
  host?.remove();
  root = host = null;
  while (offs.length) offs.pop()!();
});

const view = (name: string) =>
  function Section({ goTo }: SettingsTabProps) {
    return (
      <button type="button" className={`go-${name}`} onClick={() => goTo("b")}>
        {name}
      </button>
    );
  };

describe("the settings dialog", () => {
  it("shows the registered sections by order, opens on the one asked for (else the first) and goes to another", () => {
    offs.push(
      registerSettingsSection({ id: "b", labelKey: "settings.tab.notify", order: 20, component: view("b") }),
      registerSettingsSection({ id: "a", labelKey: "settings.tab.ai", order: 10, component: view("a") }),
    );
    host = document.createElement("div");
    document.body.appendChild(host);
    root = createRoot(host);
    act(() => root!.render(<SettingsModal root="/w" isDesktop={false} initialTab="gone" onClose={() => {}} />));
    const tabs = () => Array.from(host!.querySelectorAll(".orv-settings__tab")).map((b) => [b.getAttribute("data-tab"), b.textContent, b.getAttribute("aria-current")]);
    expect(tabs()).toEqual([
      ["a", "AI provider", "page"],
      ["b", "Gateways", null],
    ]);
    expect(host.querySelector('[data-section="b"]')!.getAttribute("aria-hidden")).toBe("true");
    act(() => (host!.querySelector(".go-a") as HTMLButtonElement).click());
    expect(tabs().map((t) => t[2])).toEqual([null, "page"]);
  });
});
