// The AI chat panel in a page for the benchmark: one host with a short session and a long one of
// Markdown answers with code blocks, switched between through the session tabs, and the same
// answers through the bare Markdown renderer in a plain list. (No JSX: see menu-shortcuts.ts.)
import { createElement } from "react";
import { flushSync } from "react-dom";
import { createRoot, type Root } from "react-dom/client";
import Markdown from "react-markdown";
import remarkGfm from "remark-gfm";

import { AiChatView } from "@/components/aiservices";
import { CodeBlock, languageOf } from "@/components/viewers";
import { resetChatStore, selectSession, type DisplayMessage } from "@/lib/ai";
import { seedChatSession } from "@/lib/ai/chat/testing";
import { treeText, type TreeNode } from "@/lib/viewers";

const ROOT = "/bench/ws";

/** `n` answers, each a heading, a paragraph with inline code and a link, and a code block. */
export function answers(n: number): DisplayMessage[] {
  return Array.from({ length: n }, (_, i) => ({
    id: `a${i}`,
    kind: "assistant" as const,
    text:
      `### Step ${i}\n\nThe **${i}th** change keeps \`value${i}\` as it was; see [the notes](notes/step-${i}.md).\n\n` +
      "```ts\n" +
      `export function step${i}(x: number): number {\n  const y = x * ${i} + 1;\n  return y > 100 ? y - 100 : y;\n}\n` +
      "```\n",
  }));
}

const frame = () => new Promise<void>((r) => requestAnimationFrame(() => setTimeout(r, 0)));
const box = () => {
  const el = document.createElement("div");
  el.style.cssText = "position:fixed;top:0;left:0;width:420px;height:100vh;z-index:10;background:#fff;display:flex;flex-direction:column";
  document.body.append(el);
  return el;
};

let panel: { el: HTMLElement; root: Root; short: string; long: string; messages: DisplayMessage[] } | null = null;

/** Mounts the panel with its two sessions, the short one shown. */
export async function mountPanel(n: number): Promise<void> {
  resetChatStore();
  const messages = answers(n);
  const long = seedChatSession(ROOT, { kind: "folder", target: "long", label: "Long", root: ROOT, focusFolder: "long" }, messages);
  const short = seedChatSession(ROOT, { kind: "workspace", target: "", label: "Short", root: ROOT }, messages.slice(0, 1));
  const el = box();
  const root = createRoot(el);
  flushSync(() =>
    root.render(
      createElement(AiChatView, {
        root: ROOT,
        sessionKey: ROOT,
        workspaceFolders: [{ root: ROOT, name: "ws" }],
        settings: { provider: "openai", apiKey: "sk", model: "gpt-4o-mini" },
        toolCalling: true,
        providerLabel: "OpenAI",
        model: "gpt-4o-mini",
        hasKey: true,
        profiles: [{ id: "p", name: "GPT", model: "gpt-4o-mini", providerLabel: "OpenAI" }],
        selectedId: "p",
      }),
    ),
  );
  selectSession(ROOT, short);
  await frame();
  panel = { el, root, short, long, messages };
}

const tabOf = (label: string) =>
  [...panel!.el.querySelectorAll<HTMLButtonElement>(".orv-chat__tabMain")].find((b) => b.title === label) ?? null;

/** Clicks the long session's tab and times it to the painted frame; then shows the short one again. */
export async function timeSwitch(): Promise<{ ms: number; rows: number }> {
  const el = panel!.el;
  const start = performance.now();
  flushSync(() => tabOf("Long")!.click());
  void el.offsetHeight;
  await frame();
  const ms = performance.now() - start;
  const rows = el.querySelectorAll(".orv-chat__msg--assistant").length;
  flushSync(() => tabOf("Short")!.click());
  await frame();
  return { ms, rows };
}

const bareParts = {
  pre: ({ children }: { children?: unknown }) => children as never,
  code: ({ node, className, children }: { node?: unknown; className?: string; children?: unknown }) => {
    const language = languageOf(className);
    const code = treeText(node as TreeNode | undefined);
    if (language || code.includes("\n")) return createElement(CodeBlock, { code: code.replace(/\n$/, ""), language });
    return createElement("code", null, children as never);
  },
};

/** The same answers through the bare renderer in a plain list, mounted and timed to the painted frame. */
export async function timePlain(): Promise<{ ms: number; rows: number }> {
  const el = box();
  const root = createRoot(el);
  const messages = panel!.messages;
  const start = performance.now();
  flushSync(() =>
    root.render(
      createElement(
        "div",
        { style: { overflow: "auto", flex: "1" } },
        messages.map((m) =>
          createElement("div", { key: m.id }, createElement(Markdown, { remarkPlugins: [remarkGfm], components: bareParts, skipHtml: true }, (m as { text: string }).text)),
        ),
      ),
    ),
  );
  void el.offsetHeight;
  await frame();
  const ms = performance.now() - start;
  const rows = el.childElementCount ? (el.firstElementChild as HTMLElement).childElementCount : 0;
  root.unmount();
  el.remove();
  return { ms, rows };
}
