import { act } from "react";
import { afterEach, describe, expect, it } from "vitest";

import { mountBar, type MountedBar } from "@/components/workspace/statusbar/testing";
import { askPermission, pendingPermissions } from "@/lib/agents";
import type { StatusItem } from "@/lib/workspace";

import { permissionsItem } from "./PermissionsItem";

let bar: MountedBar | null = null;
afterEach(() => {
  bar?.unmount();
  bar = null;
});

const click = (el: Element | null) => act(() => (el as HTMLElement).click());

describe("the permission prompts' chip", () => {
  it("shows while prompts wait, lists each with its tool and detail, and answers the one clicked", async () => {
    bar = mountBar([permissionsItem as unknown as StatusItem<never>]);
    expect(bar.el.querySelector(".orv-taskperm__chip")).toBeNull();
    let first!: ReturnType<typeof askPermission>;
    let second!: ReturnType<typeof askPermission>;
    act(() => {
      first = askPermission("t1", "로그인 버그 수정", "/w/app", { toolName: "Bash", input: { command: "pnpm run test" } });
      second = askPermission("t2", "문서 정리", "/w", { toolName: "Write", input: { file_path: "/w/a.md" } });
    });
    const chip = bar.el.querySelector(".orv-taskperm__chip");
    expect(chip?.textContent).toContain("2");
    click(chip);
    const items = [...bar.el.querySelectorAll(".orv-taskperm__item")];
    expect(items.map((i) => i.textContent)).toEqual([expect.stringContaining("pnpm run test"), expect.stringContaining("/w/a.md")]);
    expect(items[0].textContent).toContain("Bash");
    click(items[1].querySelector(".orv-taskperm__deny"));
    await expect(second).resolves.toEqual({ behavior: "deny" });
    click(bar.el.querySelector(".orv-taskperm__allow"));
    await expect(first).resolves.toEqual({ behavior: "allow" });
    expect(pendingPermissions()).toEqual([]);
    expect(bar.el.querySelector(".orv-taskperm__chip")).toBeNull();
  });
});
