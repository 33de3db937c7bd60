import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { createInputBridge, isShiftEnter } from "./inputBridge";

// One step of an event sequence, as the text area and xterm deliver them.
type Step =
  | ["start"]
  | ["end", string, string?]
  | ["before", string, string | null, boolean?]
  | ["input", string, string | null, boolean?]
  | ["blur"]
  | ["data", string]
  | ["wait", number]
  | ["detach"];

function run(steps: Step[]): string[] {
  const sent: string[] = [];
  const bridge = createInputBridge({
    send: (d) => sent.push(d),
    setTimer: (f, ms) => setTimeout(f, ms),
    clearTimer: (h) => clearTimeout(h as number),
  });
  for (const s of steps) {
    if (s[0] === "start") bridge.compositionStart();
    else if (s[0] === "end") bridge.compositionEnd(s[1], s[2] ?? "");
    else if (s[0] === "before") bridge.beforeInput(s[1], s[2], s[3] ?? false);
    else if (s[0] === "input") bridge.input(s[1], s[2], s[3] ?? false);
    else if (s[0] === "blur") bridge.blur();
    else if (s[0] === "data") bridge.data(s[1]);
    else if (s[0] === "wait") vi.advanceTimersByTime(s[1]);
    else bridge.detach();
  }
  vi.advanceTimersByTime(1_000);
  return sent;
}

// A syllable composed in the text area, in the order each engine fires its events.
const chromium = (syllable: string, parts: string[]): Step[] => [
  ["start"],
  ...parts.flatMap((p): Step[] => [
    ["before", "insertCompositionText", p, true],
    ["input", "insertCompositionText", p, true],
  ]),
  ["end", syllable],
  ["data", syllable],
];
const webkit = (syllable: string, parts: string[]): Step[] => [
  ["start"],
  ...parts.flatMap((p): Step[] => [
    ["before", "insertCompositionText", p, true],
    ["input", "insertCompositionText", p, true],
    ["data", p],
  ]),
  ["end", syllable, syllable],
  ["data", syllable],
];

describe("the input bridge", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it.each<[string, Step[], string[]]>([
    ["Chromium: two syllables, each once", [...chromium("한", ["ㅎ", "하", "한"]), ...chromium("글", ["ㄱ", "그", "글"])], ["한", "글"]],
    [
      "WebKitGTK: xterm's copies during composition are dropped",
      [...webkit("한", ["ㅎ", "하", "한"]), ...webkit("글", ["ㄱ", "그", "글"])],
      ["한", "글"],
    ],
    ["a composition xterm never delivers is sent after 50 ms", [["start"], ["end", "한"], ["wait", 49]], ["한"]],
    ["the composed text falls back to the text area's value", [["start"], ["end", "", "한"], ["wait", 60]], ["한"]],
    ["a new composition sends the pending one at once", [["start"], ["end", "한"], ["start"], ["end", "글"], ["data", "글"]], ["한", "글"]],
    ["non-breaking spaces match spaces", [["start"], ["end", "a\u00a0b"], ["data", "a b"]], ["a b"]],
    [
      "a lone jamo from a synthetic replacement is not sent",
      [
        ["before", "insertText", "ㅎ"],
        ["data", "ㅎ"],
        ["input", "insertReplacementText", "하"],
        ["data", "하"],
      ],
      ["하"],
    ],
    [
      "a pending replacement goes first when other text follows",
      [
        ["before", "insertText", "ㅎ"],
        ["input", "insertReplacementText", "하"],
        ["before", "insertText", "x"],
        ["data", "x"],
      ],
      ["하", "x"],
    ],
    ["blur sends a pending replacement", [["before", "insertText", "ㅎ"], ["input", "insertReplacementText", "하"], ["blur"]], ["하"]],
    ["a stale replacement of a syllable just written is ignored", [["data", "한"], ["input", "insertReplacementText", "한"], ["blur"]], ["한"]],
    [
      "ESC replies pass even while composing",
      [["start"], ["data", "\x1b[?1;2c"], ["data", "ㅎ"], ["end", "한"], ["data", "한"]],
      ["\x1b[?1;2c", "한"],
    ],
    [
      "plain keys pass",
      [
        ["data", "l"],
        ["data", "s"],
        ["data", "\r"],
      ],
      ["l", "s", "\r"],
    ],
    [
      "detach drops the pending composition and sends a pending replacement",
      [["start"], ["end", "한"], ["before", "insertText", "ㅎ"], ["input", "insertReplacementText", "하"], ["detach"]],
      ["하"],
    ],
  ])("%s", (_name, steps, sent) => {
    expect(run(steps)).toEqual(sent);
  });
});

describe("Shift+Enter", () => {
  const key = (mods: Partial<KeyboardEvent>) => ({
    key: "Enter",
    shiftKey: false,
    ctrlKey: false,
    metaKey: false,
    altKey: false,
    isComposing: false,
    ...mods,
  });
  it.each<[string, Partial<KeyboardEvent>, boolean]>([
    ["Shift+Enter", { shiftKey: true }, true],
    ["Enter", {}, false],
    ["Ctrl+Shift+Enter", { shiftKey: true, ctrlKey: true }, false],
    ["Meta+Shift+Enter", { shiftKey: true, metaKey: true }, false],
    ["Alt+Shift+Enter", { shiftKey: true, altKey: true }, false],
    ["Shift+Enter while composing", { shiftKey: true, isComposing: true }, false],
    ["Shift+a", { shiftKey: true, key: "A" }, false],
  ])("%s is intercepted: %s", (_name, mods, intercepted) => {
    expect(isShiftEnter(key(mods))).toBe(intercepted);
  });
});
