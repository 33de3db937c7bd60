// An Evolution Data Server of the test's own: a private session bus whose only services are EDS's
// three factories, with private folders where the given task lists and address books are seeded
// as `.source` files. The application reaches it through `env` (the bus's address); a second client
// of the same EDS (eds-peer.py, another process) seeds and reads it. Now and then a bus started
// beside other heavy work never answers: it is ended and started again, a few times, before the
// harness gives up.
import { execFile, spawn, type ChildProcess } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";

const here = dirname(fileURLToPath(import.meta.url));
const FACTORIES = [
  ["org.gnome.evolution.dataserver.Sources5", "/usr/libexec/evolution-source-registry"],
  ["org.gnome.evolution.dataserver.Calendar8", "/usr/libexec/evolution-calendar-factory"],
  ["org.gnome.evolution.dataserver.AddressBook10", "/usr/libexec/evolution-addressbook-factory"],
];

/** A seeded source: its uid, display name and kind. */
export type Seed = [uid: string, name: string, group: "Task List" | "Address Book" | "Calendar"];

export interface PrivateEds {
  /** The environment that points the application at this EDS (and at no device policy file). */
  env: Record<string, string>;
  start(): Promise<void>;
  stop(): void;
  /** What the second client answers (JSON), for eds-peer.py's arguments. */
  peer<T = unknown>(...args: string[]): Promise<T>;
}

export function privateEds(seeds: Seed[]): PrivateEds {
  const home = mkdtempSync(join(tmpdir(), "orvane-eds-"));
  // No device policy file: the consent answers alone decide.
  const env: Record<string, string> = { ORVANE_PRIVACY_POLICY: "/nonexistent/privacy-policy.json" };
  let bus: ChildProcess | undefined;
  // the first seeded source the peer can read answers that the factories are up
  const probe = seeds.find((s) => s[2] === "Task List") ?? seeds[0];

  async function peer<T>(...args: string[]): Promise<T> {
    const { stdout } = await promisify(execFile)("/usr/bin/python3", [join(here, "eds-peer.py"), ...args], {
      env: { ...process.env, ...env },
      timeout: 60_000,
    });
    return JSON.parse(stdout) as T;
  }

  function end() {
    try {
      if (bus?.pid) process.kill(-bus.pid, "SIGTERM");
    } catch {
      // gone
    }
    bus = undefined;
  }

  return {
    env,
    peer,
    async start() {
      const dirs = ["config/evolution/sources", "data", "cache", "run", "services"].map((d) => join(home, d));
      for (const d of dirs) mkdirSync(d, { recursive: true, mode: 0o700 });
      for (const [uid, name, group] of seeds) {
        writeFileSync(
          join(home, "config/evolution/sources", `${uid}.source`),
          `[Data Source]\nDisplayName=${name}\nEnabled=true\nParent=local-stub\n\n[${group}]\nBackendName=local\n`,
        );
      }
      for (const [name, program] of FACTORIES)
        writeFileSync(join(home, "services", `${name}.service`), `[D-BUS Service]\nName=${name}\nExec=${program}\n`);
      const socket = join(home, "run", "bus");
      writeFileSync(
        join(home, "bus.conf"),
        `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN" "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:path=${socket}</listen><servicedir>${join(home, "services")}</servicedir><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy></busconfig>\n`,
      );
      const busEnv: Record<string, string> = {
        PATH: process.env.PATH ?? "/usr/bin:/bin",
        HOME: home,
        XDG_CONFIG_HOME: join(home, "config"),
        XDG_DATA_HOME: join(home, "data"),
        XDG_CACHE_HOME: join(home, "cache"),
        XDG_RUNTIME_DIR: join(home, "run"),
        GSETTINGS_BACKEND: "memory",
        ...(process.env.TZ ? { TZ: process.env.TZ } : {}),
      };
      env.DBUS_SESSION_BUS_ADDRESS = `unix:path=${socket}`;
      let why = "";
      for (let attempt = 0; attempt < 4; attempt++) {
        rmSync(socket, { force: true });
        bus = spawn("dbus-daemon", [`--config-file=${join(home, "bus.conf")}`, "--nofork"], {
          env: busEnv as NodeJS.ProcessEnv,
          stdio: "ignore",
          detached: true, // its own group: the factories it starts end with it
        });
        const deadline = Date.now() + 20_000;
        while (Date.now() < deadline) {
          try {
            await peer(probe[2] === "Task List" ? "tasks" : "contacts", probe[1]);
            return;
          } catch (e) {
            why = String(e);
            await new Promise((r) => setTimeout(r, 200));
          }
        }
        end();
      }
      throw new Error(`the private EDS did not start: ${why}`);
    },
    stop() {
      end();
      rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
    },
  };
}

/** Writes the application's consent answers for the three kinds of personal data into its data folder. */
export function consent(dataHome: string, answer: "authorized" | "denied"): void {
  const data = join(dataHome, "dev.orvane.desktop");
  mkdirSync(data, { recursive: true });
  writeFileSync(join(data, "privacy-consent.json"), JSON.stringify({ reminders: answer, calendar: answer, contacts: answer }), { mode: 0o600 });
}
