"use client";

import { useEffect, useRef, useState } from "react";

import {
  agentTerminals,
  openPane,
  parseSessionPath,
  readTerminalTheme,
  TERMINAL_DESKTOP_ONLY,
  watchTerminalTheme,
  type PaneController,
  type PaneDeps,
  type SshProfileInfo,
} from "@/lib/terminal";

import { GitFooter } from "./GitFooter";

import "@xterm/xterm/css/xterm.css";
import "./terminal.css";

export interface TerminalPaneProps {
  sessionPath: string;
  ownerPath?: string;
  workspaceRoot?: string;
  profile?: SshProfileInfo | null;
  unlockedPassword?: string | null;
  cwd?: string;
  /** The tab or pane is visible (not hidden behind a maximised sibling). */
  active: boolean;
  autoFocus?: boolean;
  focusRequested?: boolean;
  attach?: boolean;
  onExit?(code: number | null): void;
  onOpenGit?(folder: string, prNumber?: number): void;
  /** Replaces the pane's collaborators (tests). */
  deps?: PaneDeps;
}

/** One terminal session on screen: xterm over the session, and the git footer for its folder. */
export function TerminalPane(props: TerminalPaneProps) {
  const { sessionPath, active, attach, focusRequested } = props;
  const host = useRef<HTMLDivElement | null>(null);
  const pane = useRef<PaneController | null>(null);
  const latest = useRef(props);
  latest.current = props;
  const [theme, setTheme] = useState(readTerminalTheme);
  const [unsupported, setUnsupported] = useState(false);

  useEffect(() => {
    if (!host.current) return;
    const p = latest.current;
    const controller = openPane(
      {
        host: host.current,
        sessionPath,
        ownerPath: p.ownerPath,
        workspaceRoot: p.workspaceRoot,
        cwd: p.cwd,
        profile: p.profile,
        unlockedPassword: p.unlockedPassword,
        attach: p.attach,
        autoFocus: p.autoFocus || p.focusRequested,
        theme: readTerminalTheme(),
        onExit: (code) => latest.current.onExit?.(code),
        onUnsupported: () => setUnsupported(true),
      },
      p.deps,
    );
    pane.current = controller;
    const offTheme = watchTerminalTheme((next) => {
      setTheme(next);
      controller.setTheme(next);
    });
    return () => {
      offTheme();
      controller.dispose();
      pane.current = null;
    };
  }, [sessionPath]);

  // Hidden panes may have been laid out at size zero: fit again whenever the pane shows.
  useEffect(() => {
    if (!active) return;
    pane.current?.refit();
    const refit = () => pane.current?.refit();
    const onVisible = () => document.visibilityState === "visible" && refit();
    window.addEventListener("focus", refit);
    document.addEventListener("visibilitychange", onVisible);
    return () => {
      window.removeEventListener("focus", refit);
      document.removeEventListener("visibilitychange", onVisible);
    };
  }, [active]);

  useEffect(() => {
    if (focusRequested) pane.current?.focus();
  }, [focusRequested]);

  if (unsupported) return <div className="orv-terminal__unsupported">{TERMINAL_DESKTOP_ONLY}</div>;

  const path = parseSessionPath(sessionPath);
  const folder = path.kind === "local" ? props.cwd : path.kind === "agent" ? agentTerminals.get(path.sessionId)?.cwd : undefined;
  return (
    <div className="orv-terminal" data-term-theme={theme}>
      <div ref={host} className="orv-terminal__pane" />
      {!attach && folder && <GitFooter folder={folder} onOpenGit={props.onOpenGit} />}
    </div>
  );
}
