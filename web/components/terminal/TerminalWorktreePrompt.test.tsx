(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";

import { buildWorktreeRequest } from "@/lib/terminal";

import { TerminalWorktreePrompt } from "./TerminalWorktreePrompt";

let root: Root | null = null;
afterEach(() => {
  act(() => root?.unmount());
  document.body.innerHTML = "";
});

function show(worktrees: Parameters<typeof buildWorktreeRequest>[2]) {
  const request = buildWorktreeRequest("/src/repo", 1, worktrees, new Date("2026-01-02T03:04:05.006Z"));
  const actions = { onOpenSameFolder: vi.fn(), onOpenWorktree: vi.fn(), onCreateWorktree: vi.fn(), onClose: vi.fn() };
  const host = document.createElement("div");
  document.body.append(host);
  root = createRoot(host);
  act(() => root!.render(<TerminalWorktreePrompt request={request} status="idle" error={null} {...actions} />));
  return { host, actions };
}

function typeName(host: HTMLElement, value: string) {
  const input = host.querySelector("input")!;
  act(() => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input, value);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

describe("worktree prompt", () => {
  it("asks with the generated name, normalises a typed one and refuses a blank one", () => {
    const { host, actions } = show([]);
    expect(host.querySelector(".orv-termwt__title")?.textContent).toBe("Open this terminal in a new worktree?");
    expect(host.querySelector("input")?.value).toBe("2-20260102-030405.006");
    typeName(host, "feature:new..lock");
    expect(host.querySelector(".orv-termwt__target")?.textContent).toContain("terminal/feature-new-lock");
    act(() => host.querySelector<HTMLButtonElement>(".orv-termwt__create")!.click());
    expect(actions.onCreateWorktree).toHaveBeenCalledWith(
      expect.objectContaining({ worktreePath: "/src/repo-terminal-feature-new-lock", branch: "terminal/feature-new-lock" }),
    );
    typeName(host, "   ");
    expect(host.querySelector<HTMLButtonElement>(".orv-termwt__create")!.disabled).toBe(true);
    expect(host.querySelector("input")?.getAttribute("aria-invalid")).toBe("true");
  });

  it("lists the worktrees with the current one first, focuses the one at the source folder and opens the chosen one's folder", () => {
    const { host, actions } = show([
      { path: "/src/repo", branch: "main", head: "1", isMain: true, isCurrent: false, locked: false },
      { path: "/src/other", branch: "", head: "2", isMain: false, isCurrent: true, locked: false },
    ]);
    expect(host.querySelector(".orv-termwt__title")?.textContent).toBe("Which worktree should this terminal use?");
    const choices = [...host.querySelectorAll<HTMLButtonElement>(".orv-termwt__choice")];
    expect(choices.map((c) => c.querySelector(".orv-termwt__branch")?.textContent)).toEqual(["other", "main"]);
    // the default target is the worktree at the source folder
    expect(document.activeElement).toBe(choices[1]);
    act(() => choices[1].click());
    expect(actions.onOpenWorktree).toHaveBeenCalledWith("/src/repo");
  });
});
