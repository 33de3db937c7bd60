import { describe, expect, it } from "vitest";

import { revealLabel } from "./desktop";

describe("the reveal label", () => {
  it.each([
    ["Windows", "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 Chrome/120.0", "reveal.explorer"],
    ["a Linux desktop", "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 Chrome/120.0", "reveal.fileManager"],
    ["Android, which also says Linux", "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 Chrome/120.0 Mobile", "reveal.finder"],
    ["macOS", "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_2) AppleWebKit/605.1.15 Safari/605.1.15", "reveal.finder"],
    ["no user agent", "", "reveal.finder"],
  ])("on %s", (_label, userAgent, key) => {
    expect(revealLabel(userAgent)).toBe(key);
  });
});
