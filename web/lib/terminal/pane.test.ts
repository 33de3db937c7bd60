import { describe, expect, it } from "vitest";

import { afterReplay } from "./pane";

describe("output held while a session re-attaches", () => {
  it.each<[string, string, string[], string[]]>([
    ["chunks the replay already ends with are dropped", "abcdef", ["de", "f", "g"], ["g"]],
    ["all of them when the replay holds them all", "abcdef", ["ef"], []],
    ["none when the replay does not end with them", "abcdef", ["x", "y"], ["x", "y"]],
    ["a fresh session keeps everything", "", ["a"], ["a"]],
  ])("%s", (_name, replay, chunks, kept) => {
    expect(afterReplay(replay, chunks)).toEqual(kept);
  });
});
