import { act, useState } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { type PickerBridge, WorkspacePicker, type WorkspacePickerProps } from "./WorkspacePicker";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let container: HTMLDivElement;
let root: Root;

beforeEach(() => {
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
});

afterEach(() => {
  act(() => root.unmount());
  container.remove();
});

const bridge = (over: Partial<PickerBridge> = {}): PickerBridge => ({
  connected: false,
  roots: [],
  error: null,
  onConnect: vi.fn(async () => []),
  onDisconnect: vi.fn(),
  onPickRoot: vi.fn(),
  ...over,
});

function render(props: Partial<WorkspacePickerProps>) {
  act(() => root.render(<WorkspacePicker isDesktop={false} onSelect={vi.fn()} bridge={bridge()} {...props} />));
}

const screen = () => container.querySelector("[data-screen]")?.getAttribute("data-screen");
const text = () => container.textContent ?? "";
const button = (label: string) => {
  const b = [...container.querySelectorAll("button")].find((x) => x.textContent === label);
  if (!b) throw new Error(`no button ${label}: ${text()}`);
  return b as HTMLButtonElement;
};
const click = async (label: string) => {
  await act(async () => button(label).click());
};
function type(input: HTMLInputElement, value: string) {
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
  act(() => {
    setter.call(input, value);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}
const inputs = () => [...container.querySelectorAll("input")] as HTMLInputElement[];

describe("the workspace picker", () => {
  it.each([
    ["desktop", { isDesktop: true, bridge: bridge({ connected: true }) }, "Select workspace folder"],
    ["connected", { bridge: bridge({ connected: true, roots: [{ name: "Notes", path: "/srv/Notes" }] }) }, "Notes/srv/Notes"],
    ["home", {}, "Connect to local bridge"],
  ] as const)("shows the %s screen", (name, props, shown) => {
    render(props as Partial<WorkspacePickerProps>);
    expect(screen()).toBe(name);
    expect(text()).toContain(shown);
    expect(container.querySelector("svg[aria-label=ORVANE] path")?.getAttribute("d")).toBe("M50 10 L84.64 30 L84.64 70 L50 90 L15.36 70 L15.36 30 Z");
  });

  it("offers the iCloud subfolder only when the host gives it", () => {
    render({ isDesktop: true });
    expect(text()).not.toContain("Choose an iCloud");
    render({ isDesktop: true, onOpenICloud: async () => null });
    expect(button("Choose an iCloud orvane subfolder…")).toBeTruthy();
  });

  it("picks a granted folder, disconnects, or falls back to browser storage", async () => {
    const b = bridge({ connected: true, roots: [{ name: "Notes", path: "/srv/Notes" }] });
    const onSelect = vi.fn();
    render({ bridge: b, onSelect });
    expect(container.querySelector(".orv-picker__root")?.getAttribute("title")).toBe("/srv/Notes");
    await act(async () => (container.querySelector(".orv-picker__root") as HTMLButtonElement).click());
    await click("Disconnect bridge");
    await click("Or use browser storage");
    expect(b.onPickRoot).toHaveBeenCalledWith("/srv/Notes");
    expect(b.onDisconnect).toHaveBeenCalledOnce();
    expect(onSelect).toHaveBeenCalledOnce();
  });

  it("a bridge that grants no folders shows the restart hint and still offers browser storage", () => {
    render({ bridge: bridge({ connected: true }) });
    expect(text()).toContain("No folders granted. Restart the bridge with BRIDGE_ROOTS=/abs/path");
    expect(button("Or use browser storage")).toBeTruthy();
  });

  it("a failed connection keeps the connect screen with the error and the entered values", async () => {
    const onConnect = vi.fn(async (_url: string, _token: string): Promise<unknown> => {
      throw new Error("bridge 401");
    });
    function Host() {
      const [error, setError] = useState<string | null>(null);
      const b = bridge({
        error,
        onConnect: async (url, token) => {
          try {
            return await onConnect(url, token);
          } catch (e) {
            setError("연결 실패 — 브리지가 실행 중인지, URL/토큰이 맞는지 확인하세요.");
            throw e;
          }
        },
      });
      return <WorkspacePicker isDesktop={false} onSelect={() => {}} bridge={b} />;
    }
    act(() => root.render(<Host />));
    await click("Connect to local bridge");
    expect(screen()).toBe("connect");
    expect(text()).toContain("Run orvane-bridge");
    const [url, token] = inputs();
    expect(url.value).toBe("http://127.0.0.1:7777");
    expect(button("Connect").disabled).toBe(true);
    type(token, "   ");
    expect(button("Connect").disabled).toBe(true);
    type(url, "http://127.0.0.1:9000/");
    type(token, " secret ");
    await click("Connect");
    expect(onConnect).toHaveBeenCalledWith("http://127.0.0.1:9000/", "secret");
    expect(screen()).toBe("connect");
    expect(container.querySelector("[role=alert]")?.textContent).toBe("연결 실패 — 브리지가 실행 중인지, URL/토큰이 맞는지 확인하세요.");
    expect(inputs().map((i) => i.value)).toEqual(["http://127.0.0.1:9000/", " secret "]);
    await click("← Back");
    expect(screen()).toBe("home");
  });

  it("shows Connecting… while connecting and returns home on success", async () => {
    let finish!: () => void;
    const onConnect = vi.fn(() => new Promise<void>((r) => (finish = r)));
    render({ bridge: bridge({ onConnect }) });
    await click("Connect to local bridge");
    type(inputs()[1], "tok");
    await click("Connect");
    expect(button("Connecting…").disabled).toBe(true);
    await act(async () => finish());
    expect(screen()).toBe("home");
  });

  it("a failing iCloud picker shows the unavailability message; trying again clears it while it opens", async () => {
    let fail!: (e: Error) => void;
    const onOpenICloud = vi.fn(() => new Promise((_, reject) => (fail = reject)));
    render({ isDesktop: true, onOpenICloud });
    await click("Choose an iCloud orvane subfolder…");
    expect(button("Opening iCloud folder picker…").disabled).toBe(true);
    await act(async () => fail(new Error("unavailable")));
    expect(text()).toContain("The iCloud orvane folder is unavailable on this Mac.");
    await click("Choose an iCloud orvane subfolder…");
    expect(text()).not.toContain("unavailable on this Mac");
    await act(async () => fail(new Error("unavailable")));
    expect(text()).toContain("The iCloud orvane folder is unavailable on this Mac.");
  });
});
