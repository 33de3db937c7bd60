// The to-do bar offers research of a new to-do only with the workspace's switch on, on the
// desktop, with a CLI profile and a research runner installed; otherwise the to-do is created
// under its whole text and nothing runs (off the desktop the panel adds nothing at all).
import { QueryClientProvider } from "@tanstack/react-query";
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";

import { createQueryClient } from "@/lib/client";
import { installFakeShell } from "@/lib/client/testing";
import { provideReminderResearch } from "@/lib/reminders";
import { aiSettingsKey, workspaceSettingsKey } from "@/lib/settings";

import { TodoBar } from "./TodoBar";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const W = "/home/u/Work";
let root: Root | null = null;

afterEach(() => {
  act(() => root?.unmount());
  root = null;
  document.body.innerHTML = "";
  localStorage.clear();
  delete (window as { __ORVANE__?: unknown }).__ORVANE__;
});

const settle = () => act(async () => new Promise((r) => setTimeout(r, 20)));

async function addWith(options: { enabled: boolean; provider: string }) {
  const shell = installFakeShell(async (cmd) => (cmd === "reminders_create" ? "new-id" : cmd === "reminders_fetch" ? [] : null));
  localStorage.setItem(workspaceSettingsKey(W), JSON.stringify({ reminderResearchEnabled: options.enabled }));
  localStorage.setItem(
    aiSettingsKey(W),
    JSON.stringify({ profiles: [{ id: "p", name: "P", provider: options.provider, apiKey: "", model: "" }], selectedId: "p" }),
  );
  const research = vi.fn();
  const off = provideReminderResearch(research);
  const host = document.createElement("div");
  document.body.append(host);
  root = createRoot(host);
  await act(async () =>
    root!.render(
      <QueryClientProvider client={createQueryClient()}>
        <TodoBar root={W} workspaceName="Work" isDesktop open />
      </QueryClientProvider>,
    ),
  );
  await settle();
  const input = document.querySelector<HTMLInputElement>('input[aria-label^="Add a todo"]')!;
  await act(async () => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input, "동네 치과 (전화번호 찾아봐)");
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
  await act(async () => [...document.querySelectorAll("button")].find((b) => b.textContent === "Add")!.click());
  await settle();
  off();
  const created = shell.calls.filter((c) => c.cmd === "reminders_create").map((c) => (c.args as { title: string }).title);
  return { created, research: research.mock.calls };
}

describe("research from the to-do bar", () => {
  it("starts with the switch on and a CLI profile on the desktop", async () => {
    expect(await addWith({ enabled: true, provider: "claude-cli" })).toEqual({
      created: ["동네 치과"],
      research: [[W, { reminderId: "new-id", cleanTitle: "동네 치과", directive: "전화번호 찾아봐" }]],
    });
  });

  it.each([
    ["with the switch off", { enabled: false, provider: "claude-cli" }],
    ["with an API profile", { enabled: true, provider: "openai" }],
  ])("is not offered %s", async (_name, options) => {
    const got = await addWith(options);
    expect(got.research).toEqual([]);
    expect(got.created).toEqual(["동네 치과 (전화번호 찾아봐)"]);
  });
});
