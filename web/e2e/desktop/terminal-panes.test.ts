// Terminal panes in the real application with /bin/sh: a terminal tab runs `echo`, keeps its
// scrollback across a reload, recolours with the theme, shows the exit line and closes on `exit`;
// an agent pane of a fake `claude` comes back after a restart resuming its conversation; a pane
// in attach mode (the picture-in-picture window's) adopts a running session and ends it when it goes;
// the sessions menu counts and opens the tabs; a password profile saved into the keyring logs in to
// a real sshd without the password being typed.
import { execFileSync } from "node:child_process";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { afterAll, describe, expect, it } from "vitest";

import { startSshd, sshdUnavailable } from "./sshd";
import { reload } from "./steps";
import { newTerminal, openFolderAt, screen, typeInto } from "./terminalSteps";
import { inPage, type Session, until, useDriver } from "./webdriver";

const home = mkdtempSync(join(tmpdir(), "orvane-term-home-"));
const folder = mkdtempSync(join(tmpdir(), "orvane-term-ws-"));
writeFileSync(join(folder, "Welcome.md"), "Hello\n");
// The agent CLI is found in the user's own bin folder; it says how it was started, then waits.
mkdirSync(join(home, ".local", "bin"), { recursive: true });
writeFileSync(join(home, ".local", "bin", "claude"), '#!/bin/sh\necho "fake-claude:$*"\nexec sleep 1000\n');
chmodSync(join(home, ".local", "bin", "claude"), 0o755);
// ssh itself, reading the host keys of this test's home (ssh takes ~ from the password database,
// which would be the machine's own root folder here); first on the application's PATH.
const bin = mkdtempSync(join(tmpdir(), "orvane-term-bin-"));
writeFileSync(join(bin, "ssh"), '#!/bin/sh\nexec /usr/bin/ssh -F none -o UserKnownHostsFile="$HOME/.ssh/known_hosts" "$@"\n');
chmodSync(join(bin, "ssh"), 0o755);
// A desktop session's private runtime folder, where a session's password is handed to ssh.
const runtime = mkdtempSync(join(tmpdir(), "orvane-term-run-"));

async function openFolder(s: Session): Promise<void> {
  await openFolderAt(s, folder);
}

// Clicks a tab once the restored tab bar shows it; a reload renders the tabs a moment after the page answers.
async function clickTab(s: Session, title: string): Promise<void> {
  const clicked = await until(
    () => s.execute<boolean>(`const t = document.querySelector('[role="tab"][title="' + arguments[0] + '"]'); if (!t) return false; t.click(); return true;`, [title]),
    (v) => v,
    20_000,
  );
  expect(clicked).toBe(true);
}

async function type(s: Session, text: string): Promise<void> {
  await typeInto(s, ".orv-terminal .xterm-helper-textarea", text);
}

describe("terminal panes", () => {
  const desk = useDriver({ SHELL: "/bin/sh", HOME: home, PATH: `${bin}:${process.env.PATH ?? "/usr/bin:/bin"}`, XDG_RUNTIME_DIR: runtime });
  afterAll(() => {
    rmSync(bin, { recursive: true, force: true });
    rmSync(runtime, { recursive: true, force: true });
    rmSync(home, { recursive: true, force: true });
    rmSync(folder, { recursive: true, force: true });
  });

  it("asks before a second terminal in a repository, starts it in a new worktree, splits it and ends both shells with the tab", async () => {
    const repo = mkdtempSync(join(tmpdir(), "orvane-term-repo-"));
    const git = (...args: string[]) => execFileSync("git", ["-C", repo, ...args], { encoding: "utf8" });
    git("init", "-q", "-b", "main");
    writeFileSync(join(repo, "README.md"), "hi\n");
    git("add", ".");
    git("-c", "user.name=t", "-c", "user.email=t@t", "commit", "-qm", "first");
    const pids = mkdtempSync(join(tmpdir(), "orvane-term-pids-"));
    let linked: string | undefined;
    const s = await desk.driver.newSession();
    const alive = (pid: number) => {
      try {
        process.kill(pid, 0);
        return true;
      } catch {
        return false;
      }
    };
    try {
      await s.waitForPage();
      await openFolderAt(s, repo);
      await newTerminal(s);
      await until(
        () => s.execute<number>("return document.querySelectorAll('.orv-tsplit').length"),
        (n) => n >= 1,
        15_000,
      );
      // the first terminal of a repository with one worktree never asks
      expect(await s.execute<boolean>("return !!document.querySelector('.orv-termwt')")).toBe(false);

      await newTerminal(s);
      const title = await until(
        () => s.execute<string | null>("return document.querySelector('.orv-termwt__title')?.textContent ?? null"),
        (t) => t != null,
        15_000,
      );
      expect(title).toBe("Open this terminal in a new worktree?");
      await s.click(await s.find(".orv-termwt__create"));
      await until(
        () => s.execute<boolean>("return !document.querySelector('.orv-termwt')"),
        (v) => v,
        20_000,
      );

      const listed = git("worktree", "list");
      linked = /^(\S+-terminal-2-\S+)\s/m.exec(listed)?.[1];
      expect(linked, listed).toBeTruthy();

      // the new tab's terminal has the focus; hidden tabs keep theirs mounted
      const mine = await until(
        () => s.execute<boolean>("const v = document.activeElement?.closest('.orv-tsplit'); if (v) v.dataset.probe = 'new'; return !!v;"),
        (v) => v,
        10_000,
      );
      expect(mine).toBe(true);
      const view = ".orv-tsplit[data-probe='new']";
      await typeInto(s, `${view} .xterm-helper-textarea`, `pwd; echo $$ > ${pids}/a\uE007`);
      expect(await screen(s, "-terminal-2-")).toContain(linked!);

      // Ctrl+Shift+D: a second pane side by side, focused, with its own shell
      await s.sendKeys(await s.find(`${view} .xterm-helper-textarea`), "\uE009\uE008d\uE000");
      // the folder has a terminal already, so the split asks too: the worktree it is in is the default
      await until(
        () => s.execute<boolean>("return !!document.querySelector('.orv-termwt__choice')"),
        (v) => v,
        15_000,
      );
      await s.execute("document.activeElement.click(); return true;");
      await until(
        () => s.execute<number>(`return document.querySelectorAll("${view} .orv-tsplit__cell").length`),
        (n) => n === 2,
        15_000,
      );
      expect(await s.execute<string | null>(`return document.querySelector("${view} .orv-tsplit__divider")?.dataset.orient ?? null`)).toBe("row");
      const focusedArea = `${view} .orv-tsplit__cell[data-focused='true'] .xterm-helper-textarea`;
      await typeInto(s, focusedArea, `echo $$ > ${pids}/b\uE007`);
      await until(
        () => existsSync(join(pids, "a")) && existsSync(join(pids, "b")),
        (v) => v,
        10_000,
      );
      const [a, b] = ["a", "b"].map((f) => Number(readFileSync(join(pids, f), "utf8").trim()));
      expect(alive(a) && alive(b)).toBe(true);

      // closing the tab ends both shells
      await s.execute("document.querySelector('.orv-tab--active .orv-tab__close')?.click(); return true;");
      expect(
        await until(
          () => !alive(a) && !alive(b),
          (v) => v,
          10_000,
        ),
      ).toBe(true);
      // and the first terminal's tab goes too, so later cases start without sessions
      await s.execute("document.querySelector('.orv-tab--active .orv-tab__close')?.click(); return true;");
      await until(
        () => s.execute<number>("return document.querySelectorAll('.orv-tsplit').length"),
        (n) => n === 0,
        10_000,
      );
    } finally {
      await s.end();
      rmSync(pids, { recursive: true, force: true });
      rmSync(repo, { recursive: true, force: true });
      if (linked) rmSync(linked, { recursive: true, force: true });
    }
  });

  it("runs a shell in a tab, keeps its scrollback across a reload, follows the theme and closes on exit", async () => {
    const s = await desk.driver.newSession();
    try {
      await s.waitForPage();
      await openFolder(s);
      await newTerminal(s);
      await type(s, "echo hi-$((6*7))\uE007");
      expect(await screen(s, "hi-42")).toContain("hi-42");

      await reload(s);
      expect(await screen(s, "hi-42")).toContain("hi-42");

      // the screen's background and the rows' text colour, as xterm paints them
      const colours = `const t = document.querySelector('.orv-terminal');
        return [t?.dataset.termTheme, getComputedStyle(t.querySelector('.xterm-scrollable-element')).backgroundColor,
          getComputedStyle(t.querySelector('.xterm-rows')).color];`;
      expect(await s.execute<string[]>(colours)).toEqual(["dark", "rgb(30, 30, 30)", "rgb(212, 212, 212)"]);
      await s.execute(
        `localStorage.setItem("orvane:terminal-theme", "light"); window.dispatchEvent(new Event("orvane:terminal-theme-changed")); return true;`,
      );
      const light = ["light", "rgb(255, 255, 255)", "rgb(46, 46, 46)"];
      expect(
        await until(
          () => s.execute<string[]>(colours),
          (c) => c.join() === light.join(),
        ),
      ).toEqual(light);

      await type(s, "exit\uE007");
      expect(await screen(s, "[process exited (0)]")).toContain("[process exited (0)]");
      expect(
        await until(
          () => s.execute<number>("return document.querySelectorAll('.orv-terminal').length"),
          (n) => n === 0,
        ),
      ).toBe(0);
      expect(await s.execute<number>(`return JSON.parse(localStorage.getItem("orvane:terminal-sessions:v1") ?? "[]").length`)).toBe(0);
    } finally {
      await s.end();
    }
  });

  it("brings an agent pane back after a restart, resuming its conversation", async () => {
    const id = "4d1f7a52-94c1-4c33-9b2e-6f0f0c7b1a01";
    const path = `terminal://agent/claude/${id}`;
    const first = await desk.driver.newSession();
    try {
      await first.waitForPage();
      await openFolder(first);
      // A session the registry remembers from an earlier start, open in a tab.
      await first.execute(
        `const [root, path, id] = arguments;
         localStorage.setItem("orvane:terminal-sessions:v1", JSON.stringify([{ id, pseudoPath: path, ownerPath: path, workspaceRoot: root,
           cwd: root, label: "Claude Code", kind: "agent", provider: "claude", createdAt: Date.now() }]));
         localStorage.setItem("orvane:opendocs:" + root, JSON.stringify({ tabs: [{ root, relPath: path }], active: { root, relPath: path } }));
         return true;`,
        [folder, path, id],
      );
      await reload(first);
      await clickTab(first, path);
      expect(await screen(first, "fake-claude:")).toContain("fake-claude:--continue");
      const record = await first.execute<{ resumeSessionId?: string }>(`return JSON.parse(localStorage.getItem("orvane:terminal-sessions:v1"))[0];`);
      expect(record.resumeSessionId).toBe(id);
    } finally {
      await first.end();
    }

    const second = await desk.driver.newSession();
    try {
      await second.waitForPage();
      await clickTab(second, path);
      expect(await screen(second, `fake-claude:--resume ${id}`)).toContain(`fake-claude:--resume ${id}`);
      await inPage(second, `return await window.__ORVANE__.invoke("terminal_close", { id: ${JSON.stringify(id)} });`);
    } finally {
      await second.end();
    }
  });

  it("adopts a running session in attach mode and ends it when the pane goes", async () => {
    const s = await desk.driver.newSession();
    try {
      await s.waitForPage();
      const id = "attach-9e2c";
      await inPage(
        s,
        `return await window.__ORVANE__.invoke("terminal_create", { id: "${id}", shell: "/bin/sh", args: ["-c", "cat"], cols: 80, rows: 24 });`,
      );
      const rel = `terminal://local/${id}`;
      await s.execute(
        `location.search = "?pip=1&root=" + encodeURIComponent(arguments[0]) + "&rel=" + encodeURIComponent(arguments[1]); return true;`,
        [folder, rel],
      );
      await new Promise((r) => setTimeout(r, 300));
      await s.waitForPage();
      await type(s, "echo-back\uE007");
      expect(await screen(s, "echo-back")).toContain("echo-back");
      const listed = () => inPage<Array<{ id: string }>>(s, `return await window.__ORVANE__.invoke("terminal_list", {});`);
      expect((await listed()).map((r) => r.id)).toContain(id);
      // Leaving the page unmounts the pane: its session ends.
      await s.execute(`location.search = ""; return true;`);
      await new Promise((r) => setTimeout(r, 300));
      await s.waitForPage();
      expect(await until(listed, (rows) => !rows.some((r) => r.id === id))).not.toContainEqual(expect.objectContaining({ id }));
    } finally {
      await s.end();
    }
  });
  // A fresh start of this case's workspace: no sessions, tabs or saved servers from the others.
  async function freshFolder(s: Session): Promise<void> {
    await s.execute(
      `for (const k of ["orvane:terminal-sessions:v1", "orvane:terminal-layouts:v1", "orvane:ssh-profiles", "orvane:opendocs:" + arguments[0], "orvane:panes:" + arguments[0]])
         localStorage.removeItem(k);
       return true;`,
      [folder],
    );
    await openFolder(s);
  }

  const RAIL = `document.querySelector('.orv-activitybar button[data-rail="terminal"]')`;
  const railTitle = (s: Session) => s.execute<string>(`return ${RAIL}.title`);
  const activeTab = (s: Session) => s.execute<string | null>("return document.querySelector('.orv-tab--active')?.title ?? null");

  it("counts the open terminals on the rail and the tab bar, and opens a tab chosen in the sessions popover", async () => {
    const s = await desk.driver.newSession();
    try {
      await s.waitForPage();
      await freshFolder(s);
      expect(await railTitle(s)).toBe("Terminals");
      await newTerminal(s);
      expect(await until(() => railTitle(s), (t) => t === "Terminals · 1")).toBe("Terminals · 1");
      const first = await activeTab(s);
      // with a session open, the rail opens the popover of every workspace; its button opens another
      await newTerminal(s);
      const counts = () =>
        s.execute<unknown[]>(
          `const r = ${RAIL}, b = document.querySelector('.orv-tabsessions');
           return [r.title, r.querySelector('[data-dot]')?.dataset.dot ?? null, b?.textContent, b?.title, b?.getAttribute('aria-label')];`,
        );
      expect(await until(counts, (c) => c[0] === "Terminals · 2")).toEqual([
        "Terminals · 2",
        "static",
        "2",
        "2 terminal(s) open",
        "2 terminal(s) open across all workspaces; 0 prompt(s) running",
      ]);
      const second = await activeTab(s);
      expect(second).not.toBe(first);

      await s.execute("document.querySelector('.orv-tabsessions').click(); return true;");
      const listed = await until(
        () =>
          s.execute<{ group: string[]; rows: string[] }>(
            `return { group: [...document.querySelectorAll('.orv-agpop__ghead')].map((g) => g.textContent),
                      rows: [...document.querySelectorAll('.orv-agpop__row')].map((r) => r.textContent) };`,
          ),
        (l) => l.rows.length === 2,
      );
      const name = folder.split("/").pop()!;
      expect(listed).toEqual({ group: [`${name}2`], rows: [`Terminal${name}Open`, `Terminal${name}Open`] });
      // the first terminal's row: its tab comes to the front and the popover goes
      await s.execute(
        `[...document.querySelectorAll('.orv-agpop__row')].find((r) => arguments[0].endsWith("/" + r.dataset.session)).click(); return true;`,
        [first],
      );
      expect(await until(() => activeTab(s), (t) => t === first)).toBe(first);
      expect(await s.execute<boolean>("return !!document.querySelector('.orv-agpop')")).toBe(false);

      for (let i = 0; i < 2; i++) await s.execute("document.querySelector('.orv-tab--active .orv-tab__close')?.click(); return true;");
      expect(await until(() => railTitle(s), (t) => t === "Terminals")).toBe("Terminals");
    } finally {
      await s.end();
    }
  });

  const noSshd = sshdUnavailable();
  it.skipIf(noSshd !== "")("logs in to sshd with a password saved in the keyring, connecting from the rail's quick-connect menu", async () => {
    const server = await startSshd();
    mkdirSync(join(home, ".ssh"), { recursive: true, mode: 0o700 });
    writeFileSync(join(home, ".ssh", "known_hosts"), server.knownHost);
    const s = await desk.driver.newSession();
    let id: string | undefined;
    try {
      await s.waitForPage();
      await freshFolder(s);
      const ssh = `document.querySelector('.orv-activitybar button[data-rail="terminal.ssh"]')`;
      expect(await s.execute<string>(`return ${ssh}.title`)).toBe("Remote access (SSH)");
      // no saved server yet: the button opens the dialog
      await s.execute(`${ssh}.click(); return true;`);
      const opened = await until(
        () => s.execute<boolean>("const b = document.querySelector('.orv-ssh-modal__new'); b?.click(); return !!b;"),
        (v) => v,
      );
      expect(opened).toBe(true);
      await typeInto(s, "input[name='name']", "Test server");
      await typeInto(s, "input[name='host']", "127.0.0.1");
      await typeInto(s, "input[name='port']", `\uE003\uE003${server.port}`);
      await typeInto(s, "input[name='user']", server.user);
      await s.execute(
        `[...document.querySelectorAll('[aria-label="Authentication method"] button')].find((b) => b.textContent === "Password").click(); return true;`,
      );
      await typeInto(s, "input[name='password']", server.password);
      await s.execute("document.querySelector('.orv-ssh-modal__save').click(); return true;");
      const saved = await until(
        () => s.execute<Array<{ id: string; port: number; auth: string }>>(`return JSON.parse(localStorage.getItem("orvane:ssh-profiles") ?? "[]");`),
        (l) => l.length === 1,
      );
      expect(saved[0]).toMatchObject({ port: server.port, auth: "password" });
      id = saved[0].id;
      // the password is in the keyring, and nowhere in the page's storage
      expect(await inPage<boolean>(s, `return await window.__ORVANE__.invoke("ssh_secret_has", { id: ${JSON.stringify(id)} });`)).toBe(true);
      expect(await s.execute<string>("return JSON.stringify(Object.entries(localStorage))")).not.toContain(server.password);
      await s.execute("document.querySelector('.orv-ssh-modal__head button').click(); return true;");

      // a saved server: the button opens the quick-connect menu, which connects at once
      await s.execute(`${ssh}.click(); return true;`);
      const item = await until(
        () => s.execute<string | null>("return document.querySelector('.orv-sshq__item')?.textContent ?? null"),
        (t) => t != null,
      );
      expect(item).toBe(`Test server${server.user}@127.0.0.1:${server.port}`);
      await s.execute("document.querySelector('.orv-sshq__item').click(); return true;");
      await screen(s, "$", 20_000);
      await type(s, "echo in-as-$(id -un)\uE007");
      const shown = await screen(s, `in-as-${server.user}`);
      expect(shown).toContain(`in-as-${server.user}`);
      // nothing asked for the password, and its one-use file is gone
      expect(shown).not.toMatch(/password:/i);
      expect(readdirSync(join(runtime, "orvane")).filter((f) => f.startsWith("ssh-secret-"))).toEqual([]);
      await type(s, "exit\uE007");
      await until(
        () => s.execute<number>("return document.querySelectorAll('.orv-terminal').length"),
        (n) => n === 0,
      );
    } finally {
      if (id) await inPage(s, `return await window.__ORVANE__.invoke("ssh_secret_delete", { id: ${JSON.stringify(id)} });`).catch(() => {});
      await s.end();
      await server.stop();
    }
  });
});
