import { QueryClientProvider } from "@tanstack/react-query";
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { createQueryClient } from "@/lib/client";
import { installFakeShell } from "@/lib/client/testing";

import { IslandWindow } from "./IslandWindow";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | null = null;
let fake: ReturnType<typeof installFakeShell>;
const sizes = () => fake.calls.filter((c) => c.cmd === "island_set_size").map((c) => c.args);

beforeEach(() => {
  vi.useFakeTimers();
  fake = installFakeShell(async (cmd) => (cmd === "island_metrics" ? { top: 0, notchWidth: 0 } : cmd === "discord_remote_status_all" ? [] : null));
  document.documentElement.classList.add("orv-island-boot");
});

afterEach(() => {
  act(() => root?.unmount());
  root = null;
  fake.uninstall();
  vi.useRealTimers();
  document.body.innerHTML = "";
});

async function mount() {
  const host = document.body.appendChild(document.createElement("div"));
  root = createRoot(host);
  await act(async () => root!.render(<QueryClientProvider client={createQueryClient()}>{<IslandWindow />}</QueryClientProvider>));
  await act(async () => vi.advanceTimersByTimeAsync(0));
  return host.querySelector<HTMLElement>(".orv-island")!;
}

const pointer = (el: Element, type: "pointerover" | "pointerout") => act(() => void el.dispatchEvent(new MouseEvent(type, { bubbles: true })));

describe("the island view", () => {
  it("leaves the boot strip, takes the fallback notch and sizes the idle strip 266 × 36", async () => {
    const island = await mount();
    expect(document.documentElement.classList.contains("orv-island-boot")).toBe(false);
    expect(document.body.classList.contains("orv-island-mode")).toBe(true);
    expect(island.style.getPropertyValue("--orv-notch-w")).toBe("54px");
    await act(async () => vi.advanceTimersByTimeAsync(520));
    expect(sizes().at(-1)).toEqual({ width: 266, height: 36 });
  });

  it("shows a published status, and ignores one that differs only in its time", async () => {
    const island = await mount();
    const bar = () => island.querySelector(".orv-island__bar")!.textContent;
    expect(island.className).toContain("orv-island--idle");
    const status = { tasks: [{ key: "ontology", label: "statusbar.bg.ontology", done: 2, total: 5 }], updatedAt: 1 };
    await act(async () => void fake.emit("island://status", status));
    expect(island.className).toContain("orv-island--active");
    expect(bar()).toContain("Ontology extraction2/5");
    const shown = island.querySelector(".orv-island__activity");
    await act(async () => void fake.emit("island://status", { ...status, updatedAt: 2 }));
    expect(island.querySelector(".orv-island__activity")).toBe(shown);
    await act(async () => void fake.emit("island://status", "nonsense"));
    expect(bar()).toContain("2/5");
    await act(async () => vi.advanceTimersByTimeAsync(520));
    expect(sizes().at(-1)).toEqual({ width: 372, height: 36 });
  });

  it("expands on hover, stays open when the pointer comes back within 260 ms, and collapses after", async () => {
    const island = await mount();
    const shape = island.querySelector(".orv-island__shape")!;
    await pointer(shape, "pointerover");
    expect(island.className).toContain("orv-island--expanded");
    expect(sizes().at(-1)).toEqual({ width: 494, height: 434 });
    await pointer(shape, "pointerout");
    expect(island.className).toContain("orv-island--collapsing");
    await act(async () => vi.advanceTimersByTimeAsync(200));
    await pointer(shape, "pointerover");
    await act(async () => vi.advanceTimersByTimeAsync(400));
    expect(island.className).toContain("orv-island--expanded");
    expect(island.className).not.toContain("orv-island--collapsing");
    // an outside click collapses it
    await act(async () => void fake.emit("island://outside-click", null));
    await act(async () => vi.advanceTimersByTimeAsync(260));
    expect(island.className).not.toContain("orv-island--expanded");
    await act(async () => vi.advanceTimersByTimeAsync(520));
    expect(sizes().at(-1)).toEqual({ width: 266, height: 36 });
  });
});
