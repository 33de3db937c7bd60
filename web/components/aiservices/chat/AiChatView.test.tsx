// The chat panel in jsdom with the real controller and a scripted model: the composer's keys,
// drop on an unconfigured panel, a seed while busy, the profile picker, the chip sizes, and what
// a model's answer may render and open.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { hubChatKey } from "@/lib/agents";
import { allSessions, resetChatStore, type ChatServices } from "@/lib/ai";
import { chatLinkTarget, sizeLabel } from "@/lib/aiservices/chat/links";

import { AiChatView, type AiChatViewProps } from "./AiChatView";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const R = "/w";
let container: HTMLDivElement;
let root: Root;
let replies: Array<() => Promise<{ text: string }>>;
const asked: string[] = [];
const systems: string[] = [];

const services: ChatServices = {
  chatComplete: async (_s, req) => {
    asked.push(String(req.messages.at(-1)?.content));
    systems.push(req.system ?? "");
    return (replies.shift() ?? (async () => ({ text: "ok" })))();
  },
  runCliAgent: async () => ({ errored: false }),
  executeTool: async () => ({ content: "" }),
  applyEffects: () => {},
  toolCalling: () => true,
  writeAttachment: async () => {},
  isDesktop: () => false,
  pageReader: () => "",
  afterCliRun: () => {},
  context: () => null,
};

const props = (over: Partial<AiChatViewProps> = {}): AiChatViewProps => ({
  root: R,
  sessionKey: R,
  settings: { provider: "openai", apiKey: "k", model: "gpt" },
  workspaceFolders: [{ root: R, name: "w" }],
  providerLabel: "OpenAI",
  model: "gpt",
  hasKey: true,
  profiles: [{ id: "p", name: "Work", model: "gpt", providerLabel: "OpenAI" }],
  selectedId: "p",
  services,
  ...over,
});

async function render(p: AiChatViewProps) {
  await act(async () => root.render(<AiChatView {...p} />));
}
const flush = () => act(async () => new Promise((r) => setTimeout(r, 0)));
const textarea = () => container.querySelector("textarea")!;

async function type(text: string) {
  const setter = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!;
  await act(async () => {
    setter.call(textarea(), text);
    textarea().dispatchEvent(new Event("input", { bubbles: true }));
  });
}
async function key(init: KeyboardEventInit & { composing?: boolean }) {
  await act(async () => {
    const e = new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true, ...init });
    if (init.composing) Object.defineProperty(e, "isComposing", { value: true });
    textarea().dispatchEvent(e);
  });
}

beforeEach(() => {
  resetChatStore();
  replies = [];
  asked.length = 0;
  systems.length = 0;
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
});
afterEach(async () => {
  await act(async () => root.unmount());
  container.remove();
  resetChatStore();
});

describe("the composer", () => {
  it("sends on Enter, not while an input method composes nor with Shift", async () => {
    await render(props());
    await type("안녕");
    await key({ composing: true });
    await key({ shiftKey: true });
    expect(asked).toEqual([]);
    await key({});
    await flush();
    expect(asked).toEqual(["안녕"]);
    expect(textarea().value).toBe("");
  });

  it("takes no drop on an unconfigured panel, which shows only the set-up", async () => {
    const open = vi.fn();
    await render(props({ hasKey: false, onOpenSettings: open }));
    const drop = new Event("drop", { bubbles: true, cancelable: true });
    Object.defineProperty(drop, "dataTransfer", { value: { files: [new File(["x"], "a.txt")], types: ["Files"] } });
    await act(async () => container.firstElementChild!.dispatchEvent(drop));
    expect(drop.defaultPrevented).toBe(false);
    expect(container.querySelector("textarea")).toBeNull();
    await act(async () => container.querySelector<HTMLButtonElement>(".orv-chat__setup")!.click());
    expect(open).toHaveBeenCalledOnce();
  });

  it("shows one profile's name and model without a select, several as a select", async () => {
    await render(props());
    expect(container.querySelector("select")).toBeNull();
    expect(container.querySelector(".orv-chat__profile")?.textContent).toBe("Work · gpt");
    await render(props({ profiles: [...props().profiles, { id: "q", name: " ", model: "m", providerLabel: "Claude" }] }));
    expect([...container.querySelectorAll("option")].map((o) => o.textContent)).toEqual(["Work", "Unnamed profile"]);
  });

  it.each([
    [1_500_000, "1.4MB"],
    [1_048_576, "1.0MB"],
    [300, "1KB"],
    [0, "1KB"],
    [10_240, "10KB"],
  ])("shows %i bytes as %s", (bytes, label) => {
    expect(sizeLabel(bytes)).toBe(label);
  });
});

describe("the seed", () => {
  it("goes to a new session when the active one is busy", async () => {
    let release!: () => void;
    replies.push(() => new Promise((r) => (release = () => r({ text: "first done" }))));
    await render(props());
    await type("first");
    await key({});
    await flush();
    expect(allSessions()[0].running).toBe(true);
    await render(props({ seed: { text: "from git", n: 1 } }));
    await flush();
    const sessions = allSessions();
    expect(sessions).toHaveLength(2);
    expect(asked).toEqual(["first", "from git"]);
    await act(async () => release());
  });
});

describe("a model's answer", () => {
  it("renders no raw HTML", async () => {
    replies.push(async () => ({ text: 'look <img src=x onerror="window.hacked=1"> <script>window.hacked=2</script> done' }));
    await render(props());
    await type("hi");
    await key({});
    await flush();
    const answer = container.querySelector(".orv-chat__msg--assistant")!;
    expect(answer.textContent).toContain("done");
    expect(answer.querySelector("img, script")).toBeNull();
    expect((window as { hacked?: number }).hacked).toBeUndefined();
  });

  const folders = [{ root: "/w" }, { root: "/x/other" }];
  it.each([
    ["https://a.test/p", { kind: "url", url: "https://a.test/p" }],
    ["mailto:a@b.test", { kind: "url", url: "mailto:a@b.test" }],
    ["notes/a.md:12", { kind: "path", root: "/w", relPath: "notes/a.md" }],
    ["file:///x/other/b%20c.md", { kind: "path", root: "/x/other", relPath: "b c.md" }],
    ["/etc/passwd", null],
    ["../../x.md", null],
    ["notes/../../x.md", null],
    ["javascript:alert(1)", null],
  ])("%s opens %j", (href, target) => {
    expect(chatLinkTarget(href, folders)).toEqual(target);
  });

  it("opens a workspace path through the document opener and nothing for a path outside", async () => {
    replies.push(async () => ({ text: "[a](notes/a.md:12) and [b](/etc/passwd)" }));
    const onOpenPath = vi.fn();
    await render(props({ onOpenPath }));
    await type("links");
    await key({});
    await flush();
    const links = container.querySelectorAll<HTMLAnchorElement>(".orv-chat__link");
    await act(async () => links.forEach((a) => a.click()));
    expect(onOpenPath.mock.calls).toEqual([["/w", "notes/a.md"]]);
  });
});

describe("the agent hub's column", () => {
  it("keeps no session tabs, talks about the section it is given and keys its sessions apart", async () => {
    const agentContext = { section: "task", summary: "- t1 Draft the launch post (open)", label: "Tasks" };
    await render(props({ sessionKey: hubChatKey(R), agentContext }));
    expect(container.querySelector(".orv-chat__tabs")).toBeNull();
    expect(container.textContent).toContain("Ask the Agent Hub");
    await type("what is open?");
    await key({});
    await flush();
    expect(systems[0]).toContain("The user is looking at the section: Tasks (kanban board).");
    expect(systems[0]).toContain("Data of this section:\n- t1 Draft the launch post (open)");
    expect(allSessions().map((s) => [s.wsKey, s.scope.kind, s.scope.label])).toEqual([["/w::agents", "agents", "Tasks"]]);
  });
});
