// Debian's sshd on 127.0.0.1 at a free port with a throw-away host key, letting in only a
// throw-away user with a random password, who is removed again when the server stops (root only,
// as the back end's own ssh tests do it).
import { execFileSync, spawn, spawnSync, type ChildProcess } from "node:child_process";
import { randomBytes } from "node:crypto";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createConnection, createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";

export interface Sshd {
  user: string;
  password: string;
  port: number;
  /** The known-hosts line for the server's key. */
  knownHost: string;
  stop(): Promise<void>;
}

const installed = (tool: string) => spawnSync("sh", ["-c", `command -v ${tool}`]).status === 0;

/** Why the server cannot run here; empty when it can. */
export function sshdUnavailable(): string {
  if (process.getuid?.() !== 0) return "not run as root, so no throw-away user can log in to sshd";
  if (!existsSync("/usr/sbin/sshd")) return "Debian's sshd is not installed (openssh-server)";
  const missing = ["ssh", "ssh-keygen", "useradd", "userdel", "chpasswd"].find((t) => !installed(t));
  return missing ? `${missing} is not installed` : "";
}

function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const s = createServer();
    s.once("error", reject);
    s.listen(0, "127.0.0.1", () => {
      const { port } = s.address() as { port: number };
      s.close(() => resolve(port));
    });
  });
}

const accepts = (port: number) =>
  new Promise<boolean>((resolve) => {
    const c = createConnection({ port, host: "127.0.0.1" });
    c.once("connect", () => (c.destroy(), resolve(true)));
    c.once("error", () => resolve(false));
  });

export async function startSshd(): Promise<Sshd> {
  const dir = mkdtempSync(join(tmpdir(), "orvane-sshd-"));
  chmodSync(dir, 0o755); // sshd reads its files as root; the user needs nothing here
  const user = `orvssh${randomBytes(4).toString("hex")}`;
  const password = randomBytes(18).toString("base64url");
  let added = false;
  let madeRunDir = false;
  let child: ChildProcess | null = null;

  const stop = async () => {
    if (child && child.exitCode === null) {
      const gone = new Promise((r) => child!.once("exit", r));
      child.kill("SIGTERM");
      await gone;
    }
    // userdel refuses a user whose login is still ending
    for (let i = 0; added && i < 50; i++) {
      if (spawnSync("userdel", [user]).status === 0) added = false;
      else await new Promise((r) => setTimeout(r, 100));
    }
    if (added && spawnSync("userdel", ["-f", user]).status === 0) added = false;
    if (madeRunDir) rmSync("/run/sshd", { recursive: true, force: true });
    rmSync(dir, { recursive: true, force: true });
    if (added) throw new Error(`the throw-away user ${user} could not be removed`);
  };

  try {
    execFileSync("useradd", ["-M", "-d", "/", "-s", "/bin/sh", user]);
    added = true;
    execFileSync("chpasswd", { input: `${user}:${password}\n` });
    execFileSync("ssh-keygen", ["-q", "-t", "ed25519", "-N", "", "-f", join(dir, "host_key")]);
    if (!existsSync("/run/sshd")) {
      mkdirSync("/run/sshd", { recursive: true });
      madeRunDir = true;
    }
    const port = await freePort();
    const config = join(dir, "sshd_config");
    writeFileSync(
      config,
      [
        `Port ${port}`,
        "ListenAddress 127.0.0.1",
        `HostKey ${join(dir, "host_key")}`,
        "PidFile none",
        "UsePAM no",
        "PasswordAuthentication yes",
        "KbdInteractiveAuthentication no",
        "PubkeyAuthentication no",
        "PermitRootLogin no",
        `AllowUsers ${user}`,
        "AuthorizedKeysFile none",
        "UseDNS no",
        "StrictModes no",
        "",
      ].join("\n"),
    );
    child = spawn("/usr/sbin/sshd", ["-D", "-f", config], { stdio: "ignore" });
    const until = Date.now() + 10_000;
    while (!(await accepts(port))) {
      if (child.exitCode !== null) throw new Error("sshd ended at start");
      if (Date.now() > until) throw new Error("sshd does not listen");
      await new Promise((r) => setTimeout(r, 50));
    }
    const key = readFileSync(join(dir, "host_key.pub"), "utf8").split(" ").slice(0, 2).join(" ");
    return { user, password, port, knownHost: `[127.0.0.1]:${port} ${key}\n`, stop };
  } catch (e) {
    await stop();
    throw e;
  }
}
