// Debian's IBus daemon with its Hangul engine on the tests' own session bus (the desktop script runs
// the cases under dbus-run-session), with its files in a folder of its own, so that keys pressed on
// the X display reach the application through a real input method.
import { spawn, spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

export interface Ibus {
  /** The daemon's address, for the application's IBUS_ADDRESS. */
  address: string;
  stop(): Promise<void>;
}

const GTK_MODULE = "/usr/lib/x86_64-linux-gnu/gtk-3.0/3.0.0/immodules/im-ibus.so";

/** Why the input method cannot run here; empty when it can. */
export function ibusUnavailable(): string {
  if (!process.env.DISPLAY) return "no X display";
  if (!process.env.DBUS_SESSION_BUS_ADDRESS) return "no session bus of the tests' own (the desktop script runs them under dbus-run-session)";
  if (!existsSync("/usr/bin/ibus-daemon")) return "IBus is not installed (ibus)";
  if (!existsSync("/usr/share/ibus/component/hangul.xml")) return "IBus's Hangul engine is not installed (ibus-hangul)";
  if (!existsSync(GTK_MODULE)) return "IBus's GTK 3 input-method module is not installed (ibus-gtk3)";
  return "";
}

/** Starts the daemon, selects the Hangul engine (in its Latin mode until Shift+Space) and answers its address. */
export async function startIbus(): Promise<Ibus> {
  const config = mkdtempSync(join(tmpdir(), "orvane-ibus-"));
  const env = { ...process.env, XDG_CONFIG_HOME: config, XDG_CACHE_HOME: join(config, "cache") };
  const daemon = spawn("ibus-daemon", ["--replace", "--panel=disable", "--xim=false"], { env, stdio: "ignore", detached: true });
  const ibus = (...args: string[]) => spawnSync("ibus", args, { env, encoding: "utf8", timeout: 5_000 });
  const stop = async () => {
    ibus("exit");
    const gone = new Promise((r) => (daemon.exitCode !== null ? r(null) : daemon.once("exit", r)));
    const timer = setTimeout(() => {
      try {
        process.kill(-daemon.pid!, "SIGTERM"); // the daemon with the engine and helpers it started
      } catch {
        // already gone
      }
    }, 2_000);
    await gone;
    clearTimeout(timer);
    rmSync(config, { recursive: true, force: true });
  };
  const deadline = Date.now() + 15_000;
  while (ibus("engine", "hangul").status !== 0 || ibus("engine").stdout.trim() !== "hangul") {
    if (Date.now() > deadline || daemon.exitCode !== null) {
      await stop();
      throw new Error("the IBus daemon did not take the Hangul engine");
    }
    await new Promise((r) => setTimeout(r, 200));
  }
  return { address: ibus("address").stdout.trim(), stop };
}
