import { afterEach, describe, expect, it, vi } from "vitest";

import { findCountText, findRanges, FindSession, RECOUNT_MS, type FindState } from "./find";

afterEach(() => {
  document.body.innerHTML = "";
  vi.useRealTimers();
});

const page = (html: string) => {
  document.body.innerHTML = `<div id="page">${html}</div>`;
  return document.getElementById("page")!;
};

describe("matching", () => {
  it.each([
    ["case-insensitive both ways", "<p>Plan, plan and PLAN</p>", "Plan", ["Plan", "plan", "PLAN"]],
    ["non-overlapping", "<p>aaaa</p>", "aa", ["aa", "aa"]],
    ["never across text nodes", "<p>pl<b>an</b> plan</p>", "plan", ["plan"]],
    [
      "skipping scripts, styles, text areas and frames",
      "<p>x</p><script>x</script><style>x{}</style><textarea>x</textarea><noscript>x</noscript>",
      "x",
      ["x"],
    ],
    ["an empty query finds nothing", "<p>x</p>", "", []],
    ["offsets stay right past a letter whose lower case is longer", "<p>İi İx</p>", "x", ["x"]],
  ] as const)("%s", (_, html, query, want) => {
    expect(findRanges(page(html), query).map((r) => r.toString())).toEqual(want);
  });
});

describe("a find session", () => {
  it("moves with wrapping, recounts 300 ms after the last change keeping the current match (clamped), and shows the count", async () => {
    vi.useFakeTimers();
    const root = page("<p id='p'>one two one two one</p>");
    const states: FindState[] = [];
    const session = new FindSession(root, (s) => states.push(s));
    const last = () => states[states.length - 1];
    session.setQuery("ONE");
    expect(findCountText(last())).toBe("1/3");
    session.previous();
    expect(findCountText(last())).toBe("3/3");
    session.next();
    session.next();
    expect(findCountText(last())).toBe("2/3");

    // an edit adds a match: recounted once the page has been quiet for 300 ms, the current kept
    const p = document.getElementById("p")!;
    p.append(" one");
    await vi.advanceTimersByTimeAsync(RECOUNT_MS - 50);
    p.append(" one");
    await vi.advanceTimersByTimeAsync(RECOUNT_MS - 50);
    expect(findCountText(last())).toBe("2/3");
    await vi.advanceTimersByTimeAsync(50);
    expect(findCountText(last())).toBe("2/5");

    // a cut below the current match: clamped to the new count
    session.next();
    session.next();
    expect(findCountText(last())).toBe("4/5");
    p.textContent = "one";
    await vi.advanceTimersByTimeAsync(RECOUNT_MS);
    expect(findCountText(last())).toBe("1/1");
    p.textContent = "none here";
    await vi.advanceTimersByTimeAsync(RECOUNT_MS);
    expect(findCountText(last())).toBe("1/1"); // "none" holds "one"
    p.textContent = "nothing";
    await vi.advanceTimersByTimeAsync(RECOUNT_MS);
    expect(findCountText(last())).toBe("0/0");
    session.setQuery("");
    expect(findCountText(last())).toBe("");

    session.dispose();
    const heard = states.length;
    p.append(" one");
    await vi.advanceTimersByTimeAsync(RECOUNT_MS * 2);
    expect(states).toHaveLength(heard);
  });
});
