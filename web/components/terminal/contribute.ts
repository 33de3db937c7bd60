// What the terminals contribute to the workspace window: the view of terminal tabs, what the tabs
// ask about sessions, the new-terminal action, the rail's terminal and SSH buttons with their
// menus, the tab bar's sessions button, the keys a focused terminal takes first, the prune of
// leftover sessions at start and the polling of the back end's session list.
import { createElement, lazy, Suspense } from "react";

import { registerPipView } from "@/lib/window";
import {
  SESSION_PATH_PREFIX,
  TERMINAL_KEY_OWNER,
  closeTerminalTab,
  openNewTerminal,
  sessionFolder,
  sessionRegistry,
  setSshProfileLookup,
  sshDialog,
  sshProfiles,
  profileInfo,
  railSessions,
  rectOf,
  sessionsMenu,
  sshQuickMenu,
  terminalDocumentKind,
  type SessionRow,
} from "@/lib/terminal";
import {
  registerAction,
  registerActivityEntry,
  registerDocumentKind,
  registerDocumentView,
  registerFrameService,
  registerKeyOwner,
  registerTabBarItem,
} from "@/lib/workspace";

import { PruneAtStart } from "./PruneAtStart";
import { SessionsButton } from "./SessionsButton";
import { SessionsRefresh } from "./SessionsRefresh";
import { SessionsPopover, useSessionRecords } from "./SessionsPopover";
import { SshDialogHost } from "./SshDialogHost";
import { WorktreePromptHost } from "./WorktreePromptHost";

const TerminalDocument = lazy(() => import("./TerminalDocument"));
const TerminalPane = lazy(() => import("./TerminalPane").then((m) => ({ default: m.TerminalPane })));

function Icon() {
  return createElement("path", { d: "M4 5.5l4 4-4 4M10 14.5h6", strokeLinecap: "round", strokeLinejoin: "round" });
}

function SshIcon() {
  return createElement("path", { d: "M3 6h14v9H3zM6 9l2 1.5L6 12M10 12h3", strokeLinecap: "round", strokeLinejoin: "round", fill: "none" });
}

/** The rail's terminal button: a new terminal while none is open, else the popover of every workspace's sessions. */
function runTerminals(anchor?: HTMLElement): void {
  if (sessionRegistry.list().length === 0) void openNewTerminal();
  else if (sessionsMenu.get()) sessionsMenu.close();
  else sessionsMenu.open({ scope: "all", anchor: rectOf(anchor) });
}

/** The rail's SSH button: the quick-connect menu when profiles are saved, else the dialog. */
function runSsh(anchor?: HTMLElement): void {
  if (sshProfiles.list().length === 0) sshDialog.open();
  else sshQuickMenu.open({ anchor: rectOf(anchor) });
}

export function contributeTerminal(): () => void {
  setSshProfileLookup((id) => {
    const p = sshProfiles.get(id);
    return p ? profileInfo(p) : null;
  });
  const offs = [
    registerDocumentKind(
      terminalDocumentKind({
        isKnown: (id) => sessionRegistry.isKnown(id),
        info: (id) => {
          const cwd = sessionFolder(id);
          return cwd ? { cwd } : null;
        },
        isBusy: (id) => sessionRegistry.get(id)?.activity === "active",
        closeTab: closeTerminalTab,
      }),
    ),
    registerDocumentView({ id: "terminal", kinds: ["terminal"], component: TerminalDocument }),
    registerAction({ id: "terminal.new", labelKey: "workspace.cmd.newTerminal", run: () => void openNewTerminal() }),
    registerActivityEntry({
      id: "terminal",
      group: "top",
      order: 40,
      labelKey: "workspace.rail.terminals",
      Icon,
      useState: () => railSessions(useSessionRecords()),
      run: runTerminals,
    }),
    registerTabBarItem({ id: "terminal.sessions", order: 40, component: SessionsButton }),
    registerFrameService({ id: "terminal.sessionsMenu", component: SessionsPopover }),
    registerKeyOwner(TERMINAL_KEY_OWNER),
    registerFrameService({ id: "terminal.prune", component: PruneAtStart }),
    registerFrameService({ id: "terminal.worktreePrompt", component: WorktreePromptHost }),
    registerFrameService({ id: "terminal.ssh", component: SshDialogHost }),
    registerAction({ id: "terminal.ssh", labelKey: "ssh.quick.manage", run: () => sshDialog.open() }),
    registerActivityEntry({ id: "terminal.ssh", group: "top", order: 41, labelKey: "workspace.rail.ssh", Icon: SshIcon, run: runSsh }),
    // A terminal moved out of its tab: the window's pane adopts the session and ends it when it goes.
    registerPipView({
      id: "terminal",
      accepts: (target) => target.relPath.startsWith(SESSION_PATH_PREFIX),
      component: ({ target }) =>
        createElement(
          Suspense,
          { fallback: null },
          createElement(TerminalPane, { sessionPath: target.relPath, workspaceRoot: target.root, attach: true, active: true, autoFocus: true }),
        ),
    }),
    registerFrameService({ id: "terminal.sessionsRefresh", component: SessionsRefresh }),
  ];
  return () => offs.forEach((off) => off());
}
