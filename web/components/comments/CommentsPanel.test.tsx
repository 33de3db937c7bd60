import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";

import { commentsKey, readComments, setCommentAnswerer, type FileTarget } from "@/lib/comments";

import { CommentsPanel } from "./CommentsPanel";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const ROOT = "/home/u/ws";
const target: FileTarget = { kind: "file", root: ROOT, relPath: "Plan.md", name: "Plan.md" };
let root: Root | null = null;

afterEach(() => {
  act(() => root?.unmount());
  root = null;
  document.body.innerHTML = "";
  localStorage.clear();
  setCommentAnswerer(null);
  vi.restoreAllMocks();
});

function mount(onOpenLink = vi.fn()) {
  const host = document.body.appendChild(document.createElement("div"));
  const client = new QueryClient({ defaultOptions: { queries: { retry: false, enabled: false } } });
  act(() => {
    root = createRoot(host);
    root.render(
      <QueryClientProvider client={client}>
        <CommentsPanel root={ROOT} target={target} variant="floating" onOpenLink={onOpenLink} onClose={() => {}} />
      </QueryClientProvider>,
    );
  });
  return onOpenLink;
}

const $ = (sel: string) => document.querySelector<HTMLElement>(sel);
const $$ = (sel: string) => [...document.querySelectorAll<HTMLElement>(sel)];
const button = (text: string) => $$("button").find((b) => b.textContent === text)!;

function type(area: HTMLTextAreaElement, text: string) {
  const set = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!;
  act(() => {
    set.call(area, text);
    area.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

describe("the comments panel", () => {
  it("posts with Ctrl+Enter, replies, renders wiki links as buttons and deletes all after asking", () => {
    const open = mount();
    expect($(".orv-cmts__empty")?.textContent).toBe("No comments yet. Leave one below.");
    expect(button("Comment").hasAttribute("disabled")).toBe(true);
    const composer = $(".orv-cmts__composer textarea") as HTMLTextAreaElement;
    type(composer, "See [[Roadmap|the roadmap]] and ![[pic.png]]");
    act(() => void composer.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", ctrlKey: true, bubbles: true })));
    expect(readComments(ROOT).map((c) => c.body)).toEqual(["See [[Roadmap|the roadmap]] and ![[pic.png]]"]);
    const link = $(".orv-cmt__wikilink")!;
    expect($$(".orv-cmt__wikilink").map((b) => b.textContent)).toEqual(["the roadmap"]);
    act(() => link.click());
    expect(open).toHaveBeenCalledWith("Roadmap");

    act(() => button("Reply").click());
    type($(".orv-cmt .orv-cmtfield textarea") as HTMLTextAreaElement, "a reply");
    act(() => $$(".orv-cmt .orv-cmtfield__submit")[0].click());
    expect($$(".orv-cmt--reply").length).toBe(1);
    expect($(".orv-cmts__count")?.textContent).toBe("2");
    // "Ask AI" shows only with an answerer
    expect($$("button").some((b) => b.textContent === "Ask AI")).toBe(false);

    const confirm = vi.spyOn(window, "confirm").mockReturnValue(true);
    act(() => $(".orv-cmts__deleteall")!.click());
    expect(confirm).toHaveBeenCalledWith("Delete all 2 comments here? This cannot be undone.");
    expect(readComments(ROOT)).toEqual([]);
  });

  it("shows an advisor comment as a decision map with its badges and the check prompt", () => {
    localStorage.setItem(
      commentsKey(ROOT),
      JSON.stringify([
        {
          id: "a",
          target,
          author: "ai-advisor",
          body: "x",
          createdAt: "",
          updatedAt: 1,
          advice: { conclusion: "Two plans disagree", nextAction: "Review the dates and confirm.", impact: "Wrong week", status: "checking", seenCount: 3, resolvedCandidateAt: "2026-01-01", evidence: [{ ref: { relPath: "Dates.md", label: "Dates" }, fact: "ends in May" }] },
        },
      ]),
    );
    mount();
    expect($$(".orv-cmt__stage-label").map((e) => e.textContent)).toEqual(["Evidence", "Decision", "Impact", "Next", "References"]);
    expect($$(".orv-cmt__badge").map((e) => e.textContent)).toEqual(["Checking", "Likely resolved", "Seen 3×"]);
    expect($(".orv-cmt__check")?.textContent).toBe("After checking, reply to this comment with what you found.");
    expect($(".orv-cmt__author")?.textContent).toBe("AI Advisor");
  });

  it("resizes from its handle with the keys and stores the width", () => {
    mount();
    const handle = $(".orv-cmts__resize")!;
    const key = (k: string, shiftKey = false) => act(() => void handle.dispatchEvent(new KeyboardEvent("keydown", { key: k, shiftKey, bubbles: true })));
    key("ArrowLeft");
    expect(localStorage.getItem("orvane:comments-panel-width:v2")).toBe("650");
    key("ArrowRight", true);
    expect($(".orv-cmts")!.style.width).toBe("610px");
    key("Home");
    expect(localStorage.getItem("orvane:comments-panel-width:v2")).toBe("240");
  });
});
