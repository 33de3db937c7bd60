// A small WebDriver client for driving the real application under Xvfb: WebKitWebDriver starts
// the executable (with its test-only automation flag) and hands us its main web view.
import { spawn, type ChildProcess } from "node:child_process";
import { afterAll, beforeAll } from "vitest";
import { mkdtempSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";

export const exe = process.env.ORVANE_EXE ?? "";

async function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.listen(0, "127.0.0.1", () => {
      const address = server.address();
      server.close(() => (typeof address === "object" && address ? resolve(address.port) : reject(new Error("no port"))));
    });
  });
}

export class Driver {
  private constructor(
    private readonly base: string,
    private readonly process: ChildProcess,
  ) {}

  // Starts WebKitWebDriver with the given environment for the application it will launch.
  static async start(env: Record<string, string>): Promise<Driver> {
    if (!exe) throw new Error("ORVANE_EXE is not set");
    const port = await freePort();
    // A process group of its own, so that stopping it ends the application it started (and the
    // application's web processes) too, even when the application does not end by itself.
    const child = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
      env: { ...process.env, ...env },
      stdio: ["ignore", "ignore", "inherit"],
      detached: true,
    });
    const driver = new Driver(`http://127.0.0.1:${port}`, child);
    const deadline = Date.now() + 15_000;
    for (;;) {
      try {
        const res = await fetch(`${driver.base}/status`);
        if (res.ok) return driver;
      } catch {
        // not listening yet
      }
      if (Date.now() > deadline) throw new Error("WebKitWebDriver did not start");
      await new Promise((r) => setTimeout(r, 100));
    }
  }

  async request<T = unknown>(method: string, path: string, body?: unknown, signal?: AbortSignal): Promise<T> {
    const res = await fetch(`${this.base}${path}`, {
      method,
      headers: body === undefined ? undefined : { "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal,
    });
    const json = (await res.json()) as { value: T & { error?: string; message?: string } };
    if (!res.ok) throw new Error(`${method} ${path}: ${json.value?.error}: ${json.value?.message}`);
    return json.value;
  }

  async newSession(args: string[] = ["--automation"]): Promise<Session> {
    const value = await this.request<{ sessionId: string }>("POST", "/session", {
      capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary: exe, args } } },
    });
    return new Session(this, value.sessionId);
  }

  // Ends the driver's process group: the driver, the application it started and its children.
  // What has not ended 5 s after SIGTERM is killed.
  stop(): void {
    const group = this.process.pid;
    if (group === undefined) return;
    const signal = (name: NodeJS.Signals) => {
      try {
        process.kill(-group, name);
      } catch {
        // the group has ended
      }
    };
    signal("SIGTERM");
    setTimeout(() => signal("SIGKILL"), 5_000).unref();
  }
}

export class Session {
  constructor(
    private readonly driver: Driver,
    readonly id: string,
  ) {}

  private path(p: string): string {
    return `/session/${this.id}${p}`;
  }

  execute<T>(script: string, args: unknown[] = []): Promise<T> {
    return this.driver.request<T>("POST", this.path("/execute/sync"), { script, args });
  }

  executeAsync<T>(script: string, args: unknown[] = []): Promise<T> {
    return this.driver.request<T>("POST", this.path("/execute/async"), { script, args });
  }

  // The first element matching a CSS selector (throws when there is none).
  async find(css: string): Promise<string> {
    const found = await this.driver.request<Record<string, string>>("POST", this.path("/element"), { using: "css selector", value: css });
    return Object.values(found)[0];
  }

  click(element: string): Promise<unknown> {
    return this.driver.request("POST", this.path(`/element/${element}/click`), {});
  }

  // Types into the element as a keyboard would (WebDriver's key input, trusted events).
  sendKeys(element: string, text: string): Promise<unknown> {
    return this.driver.request("POST", this.path(`/element/${element}/value`), { text });
  }

  // Makes a frame of the page (by its index among the page's frames) or, with null, the page
  // itself the context of the next commands.
  switchToFrame(index: number | null): Promise<unknown> {
    return this.driver.request("POST", this.path("/frame"), { id: index });
  }

  // The handles of the application's windows, and making one of them the context of the next commands.
  windowHandles(): Promise<string[]> {
    return this.driver.request<string[]>("GET", this.path("/window/handles"));
  }

  windowHandle(): Promise<string> {
    return this.driver.request<string>("GET", this.path("/window"));
  }

  switchToWindow(handle: string): Promise<unknown> {
    return this.driver.request("POST", this.path("/window"), { handle });
  }

  windowRect(): Promise<{ x: number; y: number; width: number; height: number }> {
    return this.driver.request("GET", this.path("/window/rect"));
  }

  setWindowRect(rect: { width: number; height: number }) {
    return this.driver.request<{ width: number; height: number }>("POST", this.path("/window/rect"), rect);
  }

  // Resolves once the page has mounted (it marks the document element).
  async waitForPage(timeoutMs = 20_000): Promise<void> {
    const deadline = Date.now() + timeoutMs;
    while (Date.now() < deadline) {
      const ready = await this.execute<boolean>("return document.documentElement.dataset.orvaneReady === 'true'");
      if (ready) return;
      await new Promise((r) => setTimeout(r, 100));
    }
    throw new Error("the page did not report ready");
  }

  // Ends the session; the driver then ends the application, so closing the window may already
  // have happened when it answers. A driver that has not answered in 20 s is left to `stop`,
  // which ends the application with it (the case that passed stays passed; the message says why
  // the end was slow).
  async end(): Promise<void> {
    await this.driver.request("DELETE", this.path(""), undefined, AbortSignal.timeout(20_000)).catch((e: unknown) => {
      if (e instanceof Error && e.name === "TimeoutError") console.error("the driver did not end its session within 20 s; its process group is ended instead");
    });
  }
}

// Asks `get` again every 100 ms until `ok` holds or `ms` pass; answers the last value.
export async function until<T>(get: () => Promise<T> | T, ok: (v: T) => boolean, ms = 10_000): Promise<T> {
  const deadline = Date.now() + ms;
  let got = await get();
  while (!ok(got) && Date.now() < deadline) {
    await new Promise((r) => setTimeout(r, 100));
    got = await get();
  }
  return got;
}

// A private data and cache home for one test, so runs never share local storage.
export function tempHome(): { env: Record<string, string>; dispose: () => void } {
  const dir = mkdtempSync(join(tmpdir(), "orvane-desktop-"));
  return {
    env: { XDG_DATA_HOME: join(dir, "data"), XDG_CACHE_HOME: join(dir, "cache"), XDG_CONFIG_HOME: join(dir, "config") },
    // The application's web processes may still be writing their storage while they exit: retry
    // for a while, and leave a folder they keep writing to for the system's temporary clean-up
    // rather than fail a test that passed.
    dispose: () => {
      try {
        rmSync(dir, { recursive: true, force: true, maxRetries: 50, retryDelay: 100 });
      } catch {
        // left behind in the temporary folder
      }
    },
  };
}

// Runs an async function body in the session's page; its value (or the thrown error's text)
// comes back as JSON.
export function inPage<T>(session: Session, body: string): Promise<T> {
  return session.executeAsync<T>(
    `const done = arguments[arguments.length - 1];
     (async () => { ${body} })().then(done, (e) => done({ thrown: String(e) }));`,
  );
}

// Starts the application's driver once for the enclosing describe block, with a private home and
// the given extra environment, and ends it after the block; for tests that open their own
// sessions. Read `driver` inside tests.
export function useDriver(env: Record<string, string> = {}): { readonly driver: Driver; readonly env: Record<string, string> } {
  const home = tempHome();
  let driver: Driver | undefined;
  beforeAll(async () => {
    driver = await Driver.start({ ...home.env, ...env });
  });
  afterAll(() => {
    driver?.stop();
    home.dispose();
  });
  return {
    env: home.env,
    get driver() {
      return driver!;
    },
  };
}

// Starts the application once for the enclosing describe block, with a private home and the
// given extra environment, and ends it after the block. Read `session`/`driver` inside tests.
export function useApp(env: Record<string, string> = {}): {
  readonly driver: Driver;
  readonly session: Session;
  readonly env: Record<string, string>;
} {
  const home = tempHome();
  const app: { driver?: Driver; session?: Session } = {};
  beforeAll(async () => {
    app.driver = await Driver.start({ ...home.env, ...env });
    app.session = await app.driver.newSession();
    await app.session.waitForPage();
  });
  afterAll(async () => {
    await app.session?.end();
    app.driver?.stop();
    home.dispose();
  });
  return {
    env: home.env,
    get driver() {
      return app.driver!;
    },
    get session() {
      return app.session!;
    },
  };
}
