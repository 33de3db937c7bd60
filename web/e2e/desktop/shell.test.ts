import { describe, expect, it } from "vitest";
import { useDriver } from "./webdriver";

const USER_AGENT = "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.3 Safari/605.1.15";

describe("the application's main window", () => {
  const app = useDriver();

  it("shows the embedded page on the application's secure origin with the configured user agent", async () => {
    const session = await app.driver.newSession();
    try {
      await session.waitForPage();
      const page = await session.execute<Record<string, unknown>>(`return {
        href: location.href, origin: location.origin, secure: isSecureContext, title: document.title,
        ua: navigator.userAgent, text: document.body.innerText,
        subtle: typeof crypto.subtle?.encrypt, uuid: typeof crypto.randomUUID,
        indexedDB: typeof indexedDB, inflate: typeof DecompressionStream,
      }`);
      expect(page).toMatchObject({
        href: "orvane://localhost/index.html",
        origin: "orvane://localhost",
        secure: true,
        title: "ORVANE",
        ua: USER_AGENT,
        subtle: "function",
        uuid: "function",
        indexedDB: "object",
        inflate: "function",
      });
      expect(page.text).toContain("워크스페이스");
      // A script chunk came from the embedded table too.
      const scripts = await session.execute<string[]>("return [...document.scripts].map(s => s.src).filter(s => s.includes('/_next/static/'))");
      expect(scripts.length).toBeGreaterThan(0);
      expect(scripts.every((s) => s.startsWith("orvane://localhost/_next/static/"))).toBe(true);
    } finally {
      await session.end();
    }
  });

  it("opens at 1280 × 832 and cannot be made smaller than 720 × 480", async () => {
    const session = await app.driver.newSession();
    try {
      await session.waitForPage();
      const rect = await session.windowRect();
      expect([rect.width, rect.height]).toEqual([1280, 832]);
      await session.setWindowRect({ width: 300, height: 200 });
      const shrunk = await session.windowRect();
      expect(shrunk.width).toBe(720);
      expect(shrunk.height).toBe(480);
    } finally {
      await session.end();
    }
  });

  it("keeps local storage across runs", async () => {
    const first = await app.driver.newSession();
    await first.waitForPage();
    await first.execute("localStorage.setItem('orvane:test-persist', 'kept')");
    await first.end();
    const second = await app.driver.newSession();
    try {
      await second.waitForPage();
      expect(await second.execute("return localStorage.getItem('orvane:test-persist')")).toBe("kept");
    } finally {
      await second.end();
    }
  });
});
